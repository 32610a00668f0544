#include "tile_batch/sweep.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "tile_batch/dem_probe.hpp"
#include "tile_batch/run_notes.hpp"
#include "tile_batch/sweep_walk.hpp"
#include "tile_batch/tile_build.hpp"
#include "tile_batch/tile_list.hpp"

namespace terrain {
namespace {

constexpr std::string_view kTracePrefix = "Bucket = ";
constexpr std::string_view kBuildFailed = "error building last tile";

// "Bucket = -153:0, 68:6" and room to spare: the fields are small integers.
constexpr std::size_t kTraceCapacity = 64;

// Formats the trace line of one bucket in a buffer of its own, allocating
// nothing.
class TraceLine {
 public:
  std::string_view of(const Bucket& b) {
    char* end = text_.data();
    end = append(end, kTracePrefix);
    end = number(end, b.lon());
    *end++ = ':';
    end = number(end, b.x());
    *end++ = ',';
    *end++ = ' ';
    end = number(end, b.lat());
    *end++ = ':';
    end = number(end, b.y());
    return {text_.data(), static_cast<std::size_t>(end - text_.data())};
  }

 private:
  static char* append(char* end, std::string_view text) {
    std::memcpy(end, text.data(), text.size());
    return end + text.size();
  }
  char* number(char* end, int value) {
    return std::to_chars(end, text_.data() + text_.size(), value).ptr;
  }

  std::array<char, kTraceCapacity> text_{};
};

// Prints why the tile could not be checked and the line of a failed build;
// returns how the sweep ends.
SweepOutcome::End checkFailed(Console& console, const std::string& line) {
  return console.printLine(line) && console.printLine(kBuildFailed)
             ? SweepOutcome::End::kCheckFailed
             : SweepOutcome::End::kOutputLost;
}

// Says on standard error what the person at the console should know of the
// build `build`, the `place`th of `tiles`, once it has ended: on a terminal
// (where the progress line tells the rest) a failure the sweep goes on
// past; elsewhere, for a log, every build; and a builder that reported
// success and then ended badly.
void noteBuildEnd(Console& console, const BuildOutcome& build, long place,
                  long tiles, AfterFailure afterFailure) {
  const bool failed = build.end == BuildOutcome::End::kFailed;
  if (!console.showsProgress() ||
      (failed && afterFailure == AfterFailure::kKeepGoing)) {
    console.printNote(buildEndLine(build, place, tiles));
  }
  if (const std::optional<std::string> warning = endingWarning(build)) {
    console.printNote(*warning);
  }
}

}  // namespace

bool SweepOutcome::fromStart() const {
  return firstIndex == SweepWalk().bucket().index();
}

namespace {

// Builds the tile at `bucket` and adds the build to `outcome` and the
// progress line's figures. Returns true when the sweep goes on, false when
// it ends here (outcome.end says how).
bool buildAndCount(const BuildContext& context, const std::string& workBase,
                   const std::string& outputBase, const Bucket& bucket,
                   AfterFailure afterFailure, SweepOutcome& outcome,
                   MapRecorder* map) {
  using End = SweepOutcome::End;
  Console& console = context.console;
  Progress& progress = console.progress();
  const std::chrono::steady_clock::time_point started =
      std::chrono::steady_clock::now();
  BuildOutcome build = buildTile(context, workBase, outputBase, bucket);
  build.took = std::chrono::steady_clock::now() - started;
  if (map != nullptr) map->noteBuild(bucket, build);
  if (build.end == BuildOutcome::End::kOutputLost ||
      build.end == BuildOutcome::End::kInterrupted) {
    outcome.end = build.end == BuildOutcome::End::kOutputLost ? End::kOutputLost
                                                              : End::kStopped;
    outcome.signal = build.signal;
    outcome.build = std::move(build);
    return false;
  }
  progress.addBuild(build.took);
  const bool failed = !build;
  if (failed) {
    outcome.failedTiles.push_back(build.tile);
    progress.failed = static_cast<long>(outcome.failedTiles.size());
    if (!console.printLine(kBuildFailed)) {
      outcome.end = End::kOutputLost;
      outcome.build = std::move(build);
      return false;
    }
  } else {
    ++outcome.built;
  }
  noteBuildEnd(console, build, progress.tile, progress.tiles, afterFailure);
  if (failed && afterFailure == AfterFailure::kStop) {
    outcome.end = End::kBuildFailed;
    outcome.build = std::move(build);
    return false;
  }
  // The build has ended: the terminal is tile_batch's again.
  console.drawBuildEnd();
  return true;
}

}  // namespace

SweepOutcome runSweep(SweepWalk& walk, const std::string& workBase,
                      const std::string& outputBase,
                      const Supervision& supervision, Console& console,
                      AfterFailure afterFailure, MapRecorder* map) {
  using End = SweepOutcome::End;
  SweepOutcome outcome;
  outcome.firstIndex = walk.done() ? 0 : walk.bucket().index();
  // A stop before the first bucket names the bucket to go on from.
  outcome.lastIndex = outcome.firstIndex;
  outcome.resumeIndex = outcome.firstIndex;
  DemProbe probe(workBase);
  TraceLine trace;
  const BuildContext context{supervision, console};
  Progress& progress = console.progress();
  bool counted = false;
  for (; !walk.done(); walk.advance()) {
    const Bucket& bucket = walk.bucket();
    if (const int stop = supervision.stopRequested(); stop != 0) {
      outcome.end = End::kStopped;
      outcome.signal = stop;
      outcome.resumeIndex = bucket.index();
      return outcome;
    }
    ++outcome.visited;
    outcome.lastIndex = bucket.index();
    outcome.resumeIndex = outcome.lastIndex;
    if (console.showsProgress()) {
      progress.bucket = walk.ordinal();
      console.refreshProgress();
    }
    if (!console.printLine(trace.of(bucket))) {
      outcome.end = End::kOutputLost;
      return outcome;
    }
    const DemCheck dem = demExists(probe, bucket);
    if (dem.presence == Presence::kUnknown) {
      outcome.checkFailure = probe.failureLine();
      outcome.end = checkFailed(console, outcome.checkFailure);
      return outcome;
    }
    if (!dem) continue;
    if (!counted) {
      // Only a tree with data pays for the count, once: the walk a listing
      // makes from here. On a slow file system that walk takes as long as
      // the sweep's own probes, so a stop cuts it short; the build below
      // then sees the stop and starts nothing.
      // The tiles reached before this walk (those of earlier --tile
      // indices) and a count made for the run as a whole stand.
      const auto stopped = [&supervision] {
        return supervision.stopRequested() != 0;
      };
      progress.tiles = std::max(
          progress.tiles, progress.tile + countTiles(walk, workBase, stopped));
      if (map != nullptr) map->noteAhead(walk, stopped);
      counted = true;
    }
    ++progress.tile;
    // Data that came after the count is built all the same.
    progress.tiles = std::max(progress.tiles, progress.tile);
    if (!buildAndCount(context, workBase, outputBase, bucket, afterFailure,
                       outcome, map)) {
      return outcome;
    }
  }
  // Data filed under a bucket the sweep passes over would otherwise be left
  // behind without a word; a walk of one --tile bucket has no such end.
  if (walk.reachesTheSweepsEnd() &&
      findUnvisitedTiles(probe, outcome.unvisitedTiles) ==
          ListEnd::kCheckFailed) {
    outcome.unvisitedFailure = probe.failureLine();
  }
  return outcome;
}

}  // namespace terrain
