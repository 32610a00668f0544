#include "tile_batch/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tile_batch/builder_process.hpp"
#include "tile_batch/dem_probe.hpp"
#include "tile_batch/shell_words.hpp"
#include "tile_batch/sweep.hpp"
#include "tile_batch/sweep_start.hpp"
#include "tile_batch/sweep_walk.hpp"
#include "tile_batch/tile_list.hpp"

namespace terrain {
namespace {

constexpr std::string_view kCannotWriteOutput =
    "tile_batch: cannot write standard output: ";
constexpr std::string_view kWarningPrefix = "tile_batch: warning: ";
constexpr std::string_view kNotADirectory = " is not a directory (";
constexpr std::string_view kNoTileThere = "): no tile can be found there";
constexpr std::string_view kDemDirectory = "DEM-3";
constexpr std::string_view kTilePrefix = "tile_batch: tile ";
constexpr std::string_view kNoElevationData = " has no elevation data under ";

// Warns when <workBase>DEM-3 is not a directory: a mistyped work base
// would otherwise look like a clean run over an empty tree.
void checkWorkBase(const std::string& workBase, Console& console) {
  const std::string directory = workBase + std::string(kDemDirectory);
  struct stat status {};
  int reason = 0;
  if (::stat(directory.c_str(), &status) != 0) {
    reason = errno;
  } else if (!S_ISDIR(status.st_mode)) {
    reason = ENOTDIR;
  } else {
    return;
  }
  std::string line(kWarningPrefix);
  line += directory;
  line += kNotADirectory;
  line += std::strerror(reason);
  line += kNoTileThere;
  console.printNote(line);
}

// Says that the tile of packed index `index` has no elevation data under
// `workBase`.
void reportNoData(long index, const std::string& workBase, Console& console) {
  std::string line(kTilePrefix);
  line += std::to_string(index);
  line += kNoElevationData;
  line += shellWord(workBase);
  console.printNote(line);
}

}  // namespace

void reportLostOutput(Console& console) {
  std::string line(kCannotWriteOutput);
  line += std::strerror(console.outputError());
  console.printNote(line);
}

int runBatch(const CommandLine& command, Console& console) {
  using Action = CommandLine::Action;
  SweepWalk walk;
  // --tile names its bucket as --from does, by the same rules.
  const bool oneTile = command.action == Action::kTile;
  const std::optional<std::string>& start =
      oneTile ? command.tile : command.from;
  if (start) {
    const StartRefusal refusal = seekStart(*start, walk);
    if (refusal != StartRefusal::kNone) {
      console.printNote(
          refusalLine(*start, refusal, oneTile ? kTileOption : kFromOption));
      return kExitBatchFailure;
    }
  }
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    // Closed: no output could ever be seen, so no tile is worth building.
    std::string line(kCannotWriteOutput);
    line += std::strerror(errno);
    console.printNote(line);
    return kExitBatchFailure;
  }
  if (command.action == Action::kList) {
    checkWorkBase(command.workBase, console);
    const ListEnd end = listTiles(walk, command.workBase, console);
    if (end == ListEnd::kOutputLost) reportLostOutput(console);
    return end == ListEnd::kComplete ? EXIT_SUCCESS : kExitBatchFailure;
  }
  if (oneTile) {
    // An absent tile is refused before anything is printed or run; one that
    // cannot be checked is left to the sweep, which says so as it always
    // does.
    if (DemProbe(command.workBase).check(walk.bucket()) == Presence::kAbsent) {
      reportNoData(walk.bucket().index(), command.workBase, console);
      return kExitBatchFailure;
    }
    walk.endHere();
  }
  const Supervision supervision = Supervision::takeOver();
  if (!oneTile) checkWorkBase(command.workBase, console);
  const SweepOutcome outcome = runSweep(
      walk, command.workBase, command.outputBase, supervision, console);
  if (outcome.end == SweepOutcome::End::kOutputLost) reportLostOutput(console);
  // Like every note, the summary takes the place of the progress line.
  console.printNote(sweepSummary(outcome));
  if (outcome.end == SweepOutcome::End::kInterrupted) {
    endBySignal(outcome.signal);
  }
  if (oneTile && outcome.end == SweepOutcome::End::kComplete &&
      outcome.built == 0) {
    // Its data went between the two probes: nothing was built.
    reportNoData(outcome.lastIndex, command.workBase, console);
    return kExitBatchFailure;
  }
  return outcome.end == SweepOutcome::End::kComplete ? EXIT_SUCCESS
                                                     : kExitBatchFailure;
}

}  // namespace terrain
