#include "tile_batch/sweep.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "text/shell_words.hpp"
#include "tile_batch/dem_probe.hpp"
#include "tile_batch/sweep_walk.hpp"
#include "tile_batch/tile_build.hpp"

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

// Prints why the tile could not be checked and the line of a failed build.
BuildOutcome checkFailed(Console& console, const DemProbe& probe) {
  BuildOutcome outcome;
  outcome.reason = probe.failureLine();
  outcome.end =
      console.printLine(outcome.reason) && console.printLine(kBuildFailed)
          ? BuildOutcome::End::kUnchecked
          : BuildOutcome::End::kOutputLost;
  return outcome;
}

// Returns "1 <one>" or "<count> <many>".
std::string counted(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

bool SweepOutcome::fromStart() const {
  return firstIndex == SweepWalk().bucket().index();
}

SweepOutcome runSweep(SweepWalk& walk, const std::string& workBase,
                      const std::string& outputBase,
                      const Supervision& supervision, Console& console) {
  SweepOutcome outcome;
  outcome.firstIndex = walk.done() ? 0 : walk.bucket().index();
  // A stop before the first bucket names the bucket to go on from.
  outcome.lastIndex = outcome.firstIndex;
  DemProbe probe(workBase);
  TraceLine trace;
  const BuildStep step{workBase, outputBase, supervision, console};
  Progress& progress = console.progress();
  for (; !walk.done(); walk.advance()) {
    const Bucket& bucket = walk.bucket();
    if (supervision.stopRequested() != 0) {
      outcome.end.end = BuildOutcome::End::kInterrupted;
      outcome.end.signal = supervision.stopRequested();
      return outcome;
    }
    ++outcome.visited;
    outcome.lastIndex = bucket.index();
    if (console.showsProgress()) {
      progress.bucket = walk.ordinal();
      progress.built = outcome.built;
      console.refreshProgress();
    }
    if (!console.printLine(trace.of(bucket))) {
      outcome.end.end = BuildOutcome::End::kOutputLost;
      return outcome;
    }
    const Presence presence = probe.check(bucket);
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) {
      outcome.end = checkFailed(console, probe);
      return outcome;
    }
    outcome.end = buildTile(step, bucket);
    if (outcome.end.end == BuildOutcome::End::kDone) {
      ++outcome.built;
      progress.built = outcome.built;
      // The build has ended: the terminal is tile_batch's again.
      console.drawProgress();
      continue;
    }
    if (outcome.end.end == BuildOutcome::End::kFailed &&
        !console.printLine(kBuildFailed)) {
      outcome.end.end = BuildOutcome::End::kOutputLost;
    }
    return outcome;
  }
  outcome.end = BuildOutcome{};
  return outcome;
}

std::string sweepSummary(const SweepOutcome& outcome) {
  std::string line = "tile_batch: ";
  if (!outcome.fromStart()) {
    line += "started at bucket " + std::to_string(outcome.firstIndex) + ", ";
  }
  line += counted(outcome.visited, "bucket visited", "buckets visited") + ", " +
          counted(outcome.built, "tile built", "tiles built");
  const std::string at = std::to_string(outcome.lastIndex);
  const BuildOutcome& end = outcome.end;
  switch (end.end) {
    case BuildOutcome::End::kDone:
      break;
    case BuildOutcome::End::kFailed:
      line += ", tile " + at + " failed: " + end.reason;
      break;
    case BuildOutcome::End::kUnchecked:
      line += ", tile " + at + " could not be checked: " + end.reason;
      break;
    case BuildOutcome::End::kOutputLost:
      line += ", stopped at bucket " + at;
      break;
    case BuildOutcome::End::kInterrupted:
      line += ", stopped by " + signalName(end.signal) +
              (end.duringBuild ? " during the build of tile " : " at bucket ") +
              at;
      break;
  }
  return line;
}

}  // namespace terrain
