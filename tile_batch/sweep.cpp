#include "tile_batch/sweep.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "tile_batch/dem_probe.hpp"
#include "tile_batch/sweep_walk.hpp"
#include "tile_batch/tile_build.hpp"

namespace terrain {
namespace {

constexpr std::string_view kTracePrefix = "Bucket = ";
constexpr std::string_view kBuildFailed = "error building last tile";
constexpr std::string_view kSummaryPrefix = "tile_batch: ";
constexpr std::string_view kStartedAt = "started at bucket %s, ";
constexpr std::string_view kBucketVisited = " bucket visited, ";
constexpr std::string_view kBucketsVisited = " buckets visited, ";
constexpr std::string_view kTileBuilt = " tile built";
constexpr std::string_view kTilesBuilt = " tiles built";
constexpr std::string_view kTileFailed = ", tile %s failed";
constexpr std::string_view kTileUnchecked = ", tile %s could not be checked";
constexpr std::string_view kOutputStopped = ", stopped at bucket %s";
constexpr std::string_view kSignalStopped =
    ", stopped by %s during the build of tile %s";
constexpr std::string_view kPlaceholder = "%s";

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

// Returns `pattern` with each "%s" replaced by the next of `values`.
std::string fill(std::string_view pattern,
                 std::initializer_list<std::string_view> values) {
  std::string text;
  const std::string_view* value = values.begin();
  for (;;) {
    const std::size_t mark = pattern.find(kPlaceholder);
    if (mark == std::string_view::npos || value == values.end()) break;
    text += pattern.substr(0, mark);
    text += *value++;
    pattern.remove_prefix(mark + kPlaceholder.size());
  }
  text += pattern;
  return text;
}

std::string_view signalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// Prints "Cannot check <path>: <reason>" and the line of a failed build.
SweepOutcome::End checkFailed(Console& console, const DemProbe& probe) {
  if (!console.printLine(probe.failureLine()) ||
      !console.printLine(kBuildFailed)) {
    return SweepOutcome::End::kOutputLost;
  }
  return SweepOutcome::End::kCheckFailed;
}

}  // namespace

SweepOutcome runSweep(SweepWalk& walk, const std::string& workBase,
                      const std::string& outputBase,
                      const Supervision& supervision, Console& console) {
  SweepOutcome outcome;
  outcome.fromStart = walk.ordinal() == 1;
  outcome.firstIndex = walk.done() ? 0 : walk.bucket().index();
  DemProbe probe(workBase);
  TraceLine trace;
  const BuildStep step{workBase, outputBase, supervision, console};
  Progress& progress = console.progress();
  progress.buckets = SweepWalk::kBuckets;
  for (; !walk.done(); walk.advance()) {
    const Bucket& bucket = walk.bucket();
    ++outcome.visited;
    outcome.lastIndex = bucket.index();
    if (console.showsProgress()) {
      progress.bucket = walk.ordinal();
      progress.built = outcome.built;
      console.refreshProgress();
    }
    if (!console.printLine(trace.of(bucket))) {
      outcome.end = SweepOutcome::End::kOutputLost;
      return outcome;
    }
    const Presence presence = probe.check(bucket);
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) {
      outcome.end = checkFailed(console, probe);
      return outcome;
    }
    const BuildOutcome build = buildTile(step, bucket);
    switch (build.end) {
      case BuildOutcome::End::kBuilt:
        ++outcome.built;
        continue;
      case BuildOutcome::End::kFailed:
        outcome.end = console.printLine(kBuildFailed)
                          ? SweepOutcome::End::kBuildFailed
                          : SweepOutcome::End::kOutputLost;
        return outcome;
      case BuildOutcome::End::kOutputLost:
        outcome.end = SweepOutcome::End::kOutputLost;
        return outcome;
      case BuildOutcome::End::kInterrupted:
        outcome.end = SweepOutcome::End::kInterrupted;
        outcome.signal = build.signal;
        return outcome;
    }
  }
  return outcome;
}

std::string sweepSummary(const SweepOutcome& outcome) {
  std::string line(kSummaryPrefix);
  if (!outcome.fromStart) {
    const std::string first = std::to_string(outcome.firstIndex);
    line += fill(kStartedAt, {first});
  }
  line += std::to_string(outcome.visited);
  line += outcome.visited == 1 ? kBucketVisited : kBucketsVisited;
  line += std::to_string(outcome.built);
  line += outcome.built == 1 ? kTileBuilt : kTilesBuilt;
  const std::string index = std::to_string(outcome.lastIndex);
  switch (outcome.end) {
    case SweepOutcome::End::kComplete:
      break;
    case SweepOutcome::End::kBuildFailed:
      line += fill(kTileFailed, {index});
      break;
    case SweepOutcome::End::kCheckFailed:
      line += fill(kTileUnchecked, {index});
      break;
    case SweepOutcome::End::kOutputLost:
      line += fill(kOutputStopped, {index});
      break;
    case SweepOutcome::End::kInterrupted:
      line += fill(kSignalStopped, {signalName(outcome.signal), index});
      break;
  }
  return line;
}

}  // namespace terrain
