#include "tile_batch/batch.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "posix/file_status.hpp"
#include "text/shell_words.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/dem_probe.hpp"
#include "tile_batch/job_log.hpp"
#include "tile_batch/map_recorder.hpp"
#include "tile_batch/run_notes.hpp"
#include "tile_batch/sweep.hpp"
#include "tile_batch/sweep_start.hpp"
#include "tile_batch/sweep_walk.hpp"
#include "tile_batch/tile_list.hpp"

namespace terrain {
namespace {

// Warns when <workBase>DEM-3 is not a directory: a mistyped work base
// would otherwise look like a clean run over an empty tree.
void checkWorkBase(const std::string& workBase, Console& console) {
  const std::string directory = workBase + std::string(kElevationDirectory);
  const int reason = posix::directoryError(directory.c_str());
  if (reason == 0) return;
  console.printNote("warning: " + displayWord(directory) +
                    " is not a directory (" + std::strerror(reason) +
                    "): no tile can be found there");
}

// Says that the tile of packed index `index` has no elevation data under
// `workBase`, and where it lies when that is outside the sweep.
void reportNoData(long index, const std::string& workBase, bool outsideSweep,
                  Console& console) {
  std::string line = "tile " + std::to_string(index) +
                     " has no elevation data under " + displayWord(workBase);
  const std::optional<Bucket> bucket = Bucket::fromIndex(index);
  if (outsideSweep && bucket) {
    line += " (a bucket the sweep never visits: ";
    line += unvisitedPartText(unvisitedPart(*bucket));
    line += ")";
  }
  console.printNote(line);
}

// Where a run starts.
enum class Start {
  kInSweep,       // at the first bucket, or the --from or --tile one
  kOutsideSweep,  // at the --tile bucket, one the sweep never visits
  kRefused,       // nowhere: the index names no bucket to start at
};

// Moves `walk` to the bucket the --from or --tile index of `command` names,
// if it names one; for an index that names no bucket to start at, says why
// on standard error and returns kRefused.
Start findStart(const CommandLine& command, SweepWalk& walk, Console& console) {
  // --tile names its bucket as --from does, by the same rules.
  const bool oneTile = command.action == CommandLine::Action::kTile;
  const std::optional<std::string>& index =
      oneTile ? command.tile : command.from;
  if (!index) return Start::kInSweep;
  const StartRefusal refusal = seekStart(*index, walk);
  if (refusal == StartRefusal::kNone) return Start::kInSweep;
  if (oneTile && refusal == StartRefusal::kOutsideSweep) {
    // The sweep is fixed, but any bucket of the grid may hold data worth
    // building, and --tile builds it as the sweep builds its own.
    walk = SweepWalk(*readIndex(*index).bucket);
    return Start::kOutsideSweep;
  }
  console.printNote(
      refusalLine(*index, refusal, oneTile ? kTileOption : kFromOption));
  return Start::kRefused;
}

// Tells how the sweep of `command` ended and returns the run's exit
// status; a sweep stopped by a signal ends the process by it instead.
int closeSweep(const SweepOutcome& outcome, const CommandLine& command,
               bool outsideSweep, Console& console) {
  if (outcome.end == SweepOutcome::End::kOutputLost) {
    console.reportLostOutput(console.outputError());
  }
  // Like every note, the summary takes the place of the progress line.
  for (const std::string& line : sweepSummary(outcome, command)) {
    console.printNote(line);
  }
  if (outcome.end == SweepOutcome::End::kStopped) {
    endBySignal(outcome.signal);
  }
  if (command.action == CommandLine::Action::kTile && outcome.succeeded() &&
      outcome.built == 0) {
    // Its data went between the two probes: nothing was built.
    reportNoData(outcome.lastIndex, command.workBase, outsideSweep, console);
    return kExitBatchFailure;
  }
  return outcome.succeeded() ? EXIT_SUCCESS : kExitBatchFailure;
}

// Lists the tiles a sweep from where `walk` stands would build, and draws
// them on the map of --map when given, coloured by the --map-log job log
// when given. Returns the exit status.
int runListing(const CommandLine& command, SweepWalk& walk, Console& console) {
  const long firstIndex = walk.bucket().index();
  std::optional<MapRecorder> map;
  if (command.map) {
    map.emplace(*command.map, command.workBase, MapScope::kList, console,
                nullptr);
  }
  if (map && command.mapLog) {
    std::map<long, TileState> builds;
    const std::string problem = readJobLog(*command.mapLog, builds);
    if (!problem.empty()) {
      console.printNote("cannot read job log " + displayWord(*command.mapLog) +
                        ": " + problem);
      return kExitBatchFailure;
    }
    map->useJobLog(std::move(builds));
  }
  checkWorkBase(command.workBase, console);
  const ListEnd end =
      listTiles(walk, command.workBase, console, map ? &*map : nullptr);
  if (map) map->finish(walk, firstIndex);
  if (end == ListEnd::kOutputLost) reportLostOutput(console);
  return end == ListEnd::kComplete ? EXIT_SUCCESS : kExitBatchFailure;
}

}  // namespace

void reportLostOutput(Console& console) {
  console.reportLostOutput(console.outputError());
}

int runBatch(const CommandLine& command, Console& console) {
  using Action = CommandLine::Action;
  SweepWalk walk;
  const bool oneTile = command.action == Action::kTile;
  const Start start = findStart(command, walk, console);
  if (start == Start::kRefused) return kExitBatchFailure;
  const bool outsideSweep = start == Start::kOutsideSweep;
  if (const int closed = posix::descriptorError(STDOUT_FILENO); closed != 0) {
    // Closed: no output could ever be seen, so no tile is worth building.
    console.reportLostOutput(closed);
    return kExitBatchFailure;
  }
  for (const std::string& extra : command.extras) {
    console.printNote("ignoring extra argument " + displayWord(extra));
  }
  if (command.action == Action::kList) {
    return runListing(command, walk, console);
  }
  const long firstIndex = walk.bucket().index();
  if (oneTile) {
    // A mistyped relative work base, as from a slot directory one level
    // down, is named before the tile is refused for want of data.
    checkWorkBase(command.workBase, console);
    // An absent tile is refused before anything is printed or run; one that
    // cannot be checked is left to the sweep, which says so as it always
    // does.
    if (DemProbe(command.workBase).check(walk.bucket()) == Presence::kAbsent) {
      reportNoData(walk.bucket().index(), command.workBase, outsideSweep,
                   console);
      return kExitBatchFailure;
    }
    walk.endHere();
  }
  const Supervision supervision = Supervision::takeOver();
  if (!oneTile) checkWorkBase(command.workBase, console);
  std::optional<MapRecorder> map;
  if (command.map) {
    map.emplace(*command.map, command.workBase,
                oneTile ? MapScope::kTile : MapScope::kSweep, console,
                &supervision);
  }
  const SweepOutcome outcome = runSweep(
      walk, command.workBase, command.outputBase, supervision, console,
      command.keepGoing ? AfterFailure::kKeepGoing : AfterFailure::kStop,
      map ? &*map : nullptr);
  // Drawn before the summary, as a stop ends the process after it.
  if (map) map->finish(walk, firstIndex);
  return closeSweep(outcome, command, outsideSweep, console);
}

}  // namespace terrain
