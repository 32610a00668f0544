#include "tile_batch/sweep.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "tile_batch/dem_probe.hpp"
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

// Builds the tile at `bucket` and adds the build to `outcome`, telling the
// observer of `context` how it ended. Returns true when the sweep goes on,
// false when it ends here (outcome.end says how).
bool buildAndCount(const BuildContext& context, const std::string& workBase,
                   const std::string& outputBase, const Bucket& bucket,
                   AfterFailure afterFailure, SweepOutcome& outcome) {
  using End = SweepOutcome::End;
  using Interruption = BuildStepResult::Interruption;
  context.observer.buildStarted(bucket);
  BuildStepResult step = buildTile(context, workBase, outputBase, bucket);
  if (step.interruption != Interruption::kNone) {
    context.observer.buildEnded(bucket, step.build, AfterBuild::kInterrupted);
    outcome.end = step.interruption == Interruption::kOutputLost
                      ? End::kOutputLost
                      : End::kStopped;
    outcome.signal = step.signal;
    outcome.build = std::move(step.build);
    return false;
  }
  AfterBuild next = AfterBuild::kGoesOn;
  if (step) {
    ++outcome.built;
  } else {
    outcome.failedTiles.push_back(step.build.tile);
    if (!context.console.printLine(kBuildFailed)) {
      next = AfterBuild::kOutputLost;
      outcome.end = End::kOutputLost;
    } else if (afterFailure == AfterFailure::kStop) {
      next = AfterBuild::kEnds;
      outcome.end = End::kBuildFailed;
    }
  }
  context.observer.buildEnded(bucket, step.build, next);
  if (next == AfterBuild::kGoesOn) return true;
  outcome.build = std::move(step.build);
  return false;
}

}  // namespace

SweepOutcome runSweep(SweepWalk& walk, const std::string& workBase,
                      const std::string& outputBase,
                      const Supervision& supervision, Console& console,
                      SweepObserver& observer, AfterFailure afterFailure) {
  using End = SweepOutcome::End;
  SweepOutcome outcome;
  outcome.firstIndex = walk.done() ? 0 : walk.bucket().index();
  // A stop before the first bucket names the bucket to go on from.
  outcome.lastIndex = outcome.firstIndex;
  outcome.resumeIndex = outcome.firstIndex;
  DemProbe probe(workBase);
  TraceLine trace;
  const BuildContext context{supervision, console, observer};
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
    observer.bucketVisited(walk);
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
      const auto stopped = [&supervision] {
        return supervision.stopRequested() != 0;
      };
      observer.tilesAhead(walk, countTiles(walk, workBase, stopped));
      counted = true;
    }
    if (!buildAndCount(context, workBase, outputBase, bucket, afterFailure,
                       outcome)) {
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
