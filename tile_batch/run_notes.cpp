#include "tile_batch/run_notes.hpp"

#include <sys/wait.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/counted.hpp"
#include "text/shell_words.hpp"
#include "tile_batch/argument_scan.hpp"

namespace terrain {
namespace {

// How many failed tiles the summary names before it only counts the rest.
constexpr std::size_t kFailuresNamed = 10;
constexpr long kTenthsPerSecond = 10;
constexpr long kSecondsPerMinute = 60;
constexpr long kSecondsPerHour = 3600;
// Below this many seconds a duration is told in tenths.
constexpr long kTenthsBelow = 10;

// Returns ", <n> failed (<first ten>[, and <m> more])".
std::string failuresPart(const std::vector<long>& failed) {
  std::string part = ", " + std::to_string(failed.size()) + " failed (";
  for (std::size_t i = 0; i < failed.size() && i < kFailuresNamed; ++i) {
    if (i > 0) part += ", ";
    part += std::to_string(failed[i]);
  }
  if (failed.size() > kFailuresNamed) {
    part += ", and " + std::to_string(failed.size() - kFailuresNamed) + " more";
  }
  return part + ")";
}

// Returns the command that goes on where the sweep of `command` ended.
std::string resumeCommand(const SweepOutcome& outcome,
                          const CommandLine& command) {
  std::vector<std::string> args = {command.program};
  if (command.keepGoing) args.emplace_back(kKeepGoingOption);
  args.emplace_back(kFromOption);
  args.push_back(std::to_string(outcome.resumeIndex));
  // A base such as "--work/" reached the run only after "--", and would
  // be refused as an unknown option without it.
  if (takenForOption(command.workBase) || takenForOption(command.outputBase)) {
    args.emplace_back(kEndOfOptions);
  }
  args.push_back(command.workBase);
  args.push_back(command.outputBase);
  return shellCommandLine(args);
}

}  // namespace

std::string durationText(std::chrono::steady_clock::duration duration) {
  using std::chrono::duration_cast;
  const long tenths =
      static_cast<long>(
          duration_cast<std::chrono::milliseconds>(duration).count()) /
      (std::milli::den / kTenthsPerSecond);
  if (tenths < kTenthsBelow * kTenthsPerSecond) {
    return std::to_string(tenths / kTenthsPerSecond) + "." +
           std::to_string(tenths % kTenthsPerSecond) + " s";
  }
  const long seconds = tenths / kTenthsPerSecond;
  std::string text;
  if (seconds >= kSecondsPerHour) {
    text += std::to_string(seconds / kSecondsPerHour) + " h ";
  }
  if (seconds >= kSecondsPerMinute) {
    text +=
        std::to_string(seconds % kSecondsPerHour / kSecondsPerMinute) + " min ";
  }
  return text + std::to_string(seconds % kSecondsPerMinute) + " s";
}

std::string buildEndLine(const BuildOutcome& build, long place, long tiles) {
  std::string line = "tile " + std::to_string(build.tile);
  if (build.end == BuildOutcome::End::kBuilt) {
    line += " built in " + durationText(build.took);
  } else {
    line += " failed: " + failureReason(build);
  }
  return line + " (" + std::to_string(place) + " of " + std::to_string(tiles) +
         ")";
}

std::optional<std::string> endingWarning(const BuildOutcome& build) {
  if (build.end != BuildOutcome::End::kBuilt || !build.ran()) return {};
  const int status = *build.waitStatus;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return "warning: tile " + std::to_string(build.tile) + " was built, but " +
         builderEnding(status);
}

std::string waitingLine(long tile, int signal) {
  return signalName(signal) + ": waiting for the builder of tile " +
         std::to_string(tile) + " to end";
}

std::vector<std::string> sweepSummary(const SweepOutcome& outcome,
                                      const CommandLine& command) {
  using End = SweepOutcome::End;
  std::string line;
  if (!outcome.fromStart()) {
    line += "started at bucket " + std::to_string(outcome.firstIndex) + ", ";
  }
  line += counted(outcome.visited, "bucket visited", "buckets visited") + ", " +
          counted(outcome.built, "tile built", "tiles built");
  // A failure that ended the sweep is told below, as the reason it ended.
  if (outcome.end != End::kBuildFailed && !outcome.failedTiles.empty()) {
    line += failuresPart(outcome.failedTiles);
  }
  const std::string at = std::to_string(outcome.lastIndex);
  switch (outcome.end) {
    case End::kComplete:
      return {line};
    case End::kBuildFailed:
      line += ", tile " + std::to_string(outcome.build->tile) +
              " failed: " + failureReason(*outcome.build);
      break;
    case End::kCheckFailed:
      line += ", tile " + at + " could not be checked: " + outcome.checkFailure;
      break;
    case End::kOutputLost:
      line += ", stopped at bucket " + at;
      break;
    case End::kStopped:
      line += ", stopped by " + signalName(outcome.signal) +
              (outcome.build && outcome.build->ran()
                   ? " during the build of tile " +
                         std::to_string(outcome.build->tile)
                   : " at bucket " + at);
      break;
  }
  if (command.action != CommandLine::Action::kSweep) return {line};
  return {line, "to resume: " + resumeCommand(outcome, command)};
}

}  // namespace terrain
