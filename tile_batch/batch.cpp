#include "tile_batch/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tile_batch/builder_process.hpp"
#include "tile_batch/sweep.hpp"
#include "tile_batch/sweep_start.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {
namespace {

constexpr std::string_view kCannotWriteOutput =
    "tile_batch: cannot write standard output: ";
constexpr std::string_view kWarningPrefix = "tile_batch: warning: ";
constexpr std::string_view kNotADirectory = " is not a directory (";
constexpr std::string_view kNoTileThere = "): no tile can be found there";
constexpr std::string_view kDemDirectory = "DEM-3";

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

}  // namespace

void reportLostOutput(Console& console) {
  std::string line(kCannotWriteOutput);
  line += std::strerror(console.outputError());
  console.printNote(line);
}

int runBatch(const CommandLine& command, Console& console) {
  SweepWalk walk;
  if (command.from) {
    const StartRefusal refusal = seekStart(*command.from, walk);
    if (refusal != StartRefusal::kNone) {
      console.printNote(refusalLine(*command.from, refusal));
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
  const Supervision supervision = Supervision::takeOver();
  checkWorkBase(command.workBase, console);
  const SweepOutcome outcome = runSweep(
      walk, command.workBase, command.outputBase, supervision, console);
  if (outcome.end == SweepOutcome::End::kOutputLost) reportLostOutput(console);
  // Like every note, the summary takes the place of the progress line.
  console.printNote(sweepSummary(outcome));
  if (outcome.end == SweepOutcome::End::kInterrupted) {
    endBySignal(outcome.signal);
  }
  return outcome.end == SweepOutcome::End::kComplete ? EXIT_SUCCESS
                                                     : kExitBatchFailure;
}

}  // namespace terrain
