#include "tile_batch/batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posix/file_status.hpp"
#include "posix/signals.hpp"
#include "text/shell_words.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/dem_probe.hpp"
#include "tile_batch/job_log.hpp"
#include "tile_batch/map_recorder.hpp"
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

// Returns the line that refuses a work base given without its trailing
// "/" where that is plainly the slip: <workBase>/DEM-3 is a directory and
// <workBase>DEM-3 is not. Nothing for any other work base, which the sweep
// takes as it is.
std::optional<std::string> workBaseSlip(const std::string& workBase) {
  if (workBase.empty() || workBase.back() == '/') return std::nullopt;
  const std::string joined = workBase + std::string(kElevationDirectory);
  if (posix::directoryError(joined.c_str()) == 0) return std::nullopt;
  const std::string meant = workBase + "/";
  const std::string separated = meant + std::string(kElevationDirectory);
  if (posix::directoryError(separated.c_str()) != 0) return std::nullopt;
  return "work base " + displayWord(workBase) +
         " lacks its trailing /: the elevation files are in " +
         displayWord(separated) + ", not " + displayWord(joined) +
         "; give the work base as " + shellWord(meant);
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

// Moves `walk` to the bucket that the index `text`, given after `option`,
// names, if it names one; for an index that names no bucket to start at,
// says why on standard error and returns kRefused.
Start findStart(const std::string& text, std::string_view option,
                SweepWalk& walk, Console& console) {
  // --tile names its bucket as --from does, by the same rules.
  const bool oneTile = option == kTileOption;
  const StartRefusal refusal = seekStart(text, walk);
  if (refusal == StartRefusal::kNone) return Start::kInSweep;
  if (oneTile && refusal == StartRefusal::kOutsideSweep) {
    // The sweep is fixed, but any bucket of the grid may hold data worth
    // building, and --tile builds it as the sweep builds its own.
    walk = SweepWalk(*readIndex(text).bucket);
    return Start::kOutsideSweep;
  }
  console.printNote(refusalLine(text, refusal, option));
  return Start::kRefused;
}

// One tile --tile names: the walk of its one bucket, and where it lies.
struct NamedTile {
  SweepWalk walk;
  bool outsideSweep = false;
};

// Adds the outcome `part`, of the walk of one --tile bucket, to `whole`,
// the outcome of the tiles before it.
void addTileOutcome(SweepOutcome part, SweepOutcome& whole, bool first) {
  if (first) whole.firstIndex = part.firstIndex;
  whole.end = part.end;
  whole.build = std::move(part.build);
  whole.checkFailure = std::move(part.checkFailure);
  whole.signal = part.signal;
  whole.visited += part.visited;
  whole.built += part.built;
  whole.lastIndex = part.lastIndex;
  whole.resumeIndex = part.resumeIndex;
  whole.failedTiles.insert(whole.failedTiles.end(), part.failedTiles.begin(),
                           part.failedTiles.end());
}

// Tells `observer` how the sweep of `command` ended and returns the run's
// exit status; a sweep stopped by a signal ends the process by it instead.
int closeSweep(const SweepOutcome& outcome, const CommandLine& command,
               SweepObserver& observer) {
  observer.sweepEnded(outcome, command);
  if (outcome.end == SweepOutcome::End::kStopped) {
    posix::endBySignal(outcome.signal);
  }
  return outcome.succeeded() ? EXIT_SUCCESS : kExitBatchFailure;
}

// Says why the run of `command` must not start, if it must not: standard
// output is closed, or the work base plainly lacks its trailing "/"; names
// the extra arguments first. Returns the exit status then.
std::optional<int> refuseToRun(const CommandLine& command, Console& console) {
  if (const int closed = posix::descriptorError(STDOUT_FILENO); closed != 0) {
    // Closed: no output could ever be seen, so no tile is worth building.
    console.reportLostOutput(closed);
    return kExitBatchFailure;
  }
  for (const std::string& extra : command.extras) {
    console.printNote("ignoring extra argument " + displayWord(extra));
  }
  if (const std::optional<std::string> slip = workBaseSlip(command.workBase)) {
    console.printNote(*slip);
    return kExitBatchFailure;
  }
  return std::nullopt;
}

}  // namespace

int printUsage(Console& console, const CommandLine& command) {
  const std::string text = usageText(command.program);
  if (command.usageOnStandardError) {
    if (!command.problem.empty()) console.printNote(command.problem);
    console.printText(text);
    return kExitBatchFailure;
  }
  if (!console.printLine(text)) {
    reportLostOutput(console);
    return kExitBatchFailure;
  }
  return console.finish(kExitBatchFailure, kExitBatchFailure);
}

void reportLostOutput(Console& console) {
  console.reportLostOutput(console.outputError());
}

namespace {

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

// Returns the map recorder of --map for a run of `scope`, if --map was
// given.
std::optional<MapRecorder> mapOf(const CommandLine& command, MapScope scope,
                                 const Supervision& supervision,
                                 Console& console) {
  std::optional<MapRecorder> map;
  if (command.map) {
    map.emplace(*command.map, command.workBase, scope, console, &supervision);
  }
  return map;
}

// Builds the tiles --tile names, in the order given, each as the sweep
// would; checks every index and every tile's data before it builds any.
int runTiles(const CommandLine& command, Console& console) {
  std::vector<NamedTile> tiles;
  for (const std::string& text : command.tiles) {
    NamedTile tile;
    const Start start = findStart(text, kTileOption, tile.walk, console);
    if (start == Start::kRefused) return kExitBatchFailure;
    tile.outsideSweep = start == Start::kOutsideSweep;
    tile.walk.endHere();
    tiles.push_back(tile);
  }
  if (const std::optional<int> refused = refuseToRun(command, console)) {
    return *refused;
  }
  // A mistyped relative work base, as from a slot directory one level
  // down, is named before a tile is refused for want of data.
  checkWorkBase(command.workBase, console);
  // An absent tile is refused before anything is printed or run; one that
  // cannot be checked is left to the build, which says so as the sweep
  // always does.
  DemProbe probe(command.workBase);
  const auto absent =
      std::find_if(tiles.begin(), tiles.end(), [&probe](const NamedTile& t) {
        return demExists(probe, t.walk.bucket()).presence == Presence::kAbsent;
      });
  if (absent != tiles.end()) {
    reportNoData(absent->walk.bucket().index(), command.workBase,
                 absent->outsideSweep, console);
    return kExitBatchFailure;
  }
  const Supervision supervision = Supervision::takeOver();
  const AfterFailure afterFailure =
      command.keepGoing ? AfterFailure::kKeepGoing : AfterFailure::kStop;
  std::optional<MapRecorder> map =
      mapOf(command, MapScope::kTile, supervision, console);
  if (map) {
    // Those a failure or a stop keeps the run from are not reached.
    for (const NamedTile& tile : tiles) map->noteNamed(tile.walk.bucket());
  }
  // The console, and the map of --map when there is one.
  SweepObservers observers;
  observers.add(console);
  if (map) observers.add(*map);
  observers.tilesNamed(static_cast<long>(tiles.size()));
  // Draws the map whole before the summary, as a stop ends the process
  // after it.
  const auto finishMap = [&map, &tiles] {
    if (map)
      map->finish(tiles.back().walk, tiles.front().walk.bucket().index());
  };
  SweepOutcome outcome;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    NamedTile& tile = tiles[i];
    SweepOutcome part =
        runSweep(tile.walk, command.workBase, command.outputBase, supervision,
                 console, observers, afterFailure);
    const bool vanished = part.succeeded() && part.built == 0;
    addTileOutcome(std::move(part), outcome, i == 0);
    if (vanished) {
      // Its data went between the two probes: nothing was built.
      finishMap();
      closeSweep(outcome, command, observers);
      reportNoData(outcome.lastIndex, command.workBase, tile.outsideSweep,
                   console);
      return kExitBatchFailure;
    }
    if (outcome.end != SweepOutcome::End::kComplete) {
      // The tile it ended at, and those after it, are what a run of the
      // rest builds.
      for (std::size_t left = i; left < tiles.size(); ++left) {
        outcome.tilesLeft.push_back(tiles[left].walk.bucket().index());
      }
      break;
    }
  }
  finishMap();
  return closeSweep(outcome, command, observers);
}

}  // namespace

int runBatch(const CommandLine& command, Console& console) {
  using Action = CommandLine::Action;
  if (command.action == Action::kTile) return runTiles(command, console);
  SweepWalk walk;
  if (command.from &&
      findStart(*command.from, kFromOption, walk, console) == Start::kRefused) {
    return kExitBatchFailure;
  }
  if (const std::optional<int> refused = refuseToRun(command, console)) {
    return *refused;
  }
  if (command.action == Action::kList) {
    return runListing(command, walk, console);
  }
  const long firstIndex = walk.bucket().index();
  const Supervision supervision = Supervision::takeOver();
  checkWorkBase(command.workBase, console);
  std::optional<MapRecorder> map =
      mapOf(command, MapScope::kSweep, supervision, console);
  // The console, and the map of --map when there is one.
  SweepObservers observers;
  observers.add(console);
  if (map) observers.add(*map);
  const SweepOutcome outcome = runSweep(
      walk, command.workBase, command.outputBase, supervision, console,
      observers,
      command.keepGoing ? AfterFailure::kKeepGoing : AfterFailure::kStop);
  // Drawn before the summary, as a stop ends the process after it.
  if (map) map->finish(walk, firstIndex);
  return closeSweep(outcome, command, observers);
}

}  // namespace terrain
