#include "tile_batch/run_notes.hpp"

#include <sys/wait.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "posix/signals.hpp"
#include "text/counted.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// How many failed tiles the summary names before it only counts the rest.
constexpr std::size_t kFailuresNamed = 10;
constexpr long kTenthsPerSecond = 10;
// Below this many seconds a duration is told in tenths.
constexpr long kTenthsBelow = 10;

// Returns ", <n> failed (<first ten>[, and <m> more])".
std::string failuresPart(const std::vector<long>& failed) {
  // The count is of all failures, while the list stops at ten: 12 failed tiles give ", 12 failed
  // (", ten indices and ", and 2 more)".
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

// Returns the command line of tile_batch as `command` was invoked, with
// the options `options` and then its two bases, quoted as the printed
// build commands are.
std::string rerunCommand(const CommandLine& command,
                         std::vector<std::string> options) {
  return shellCommandLine(rerunArguments(command, std::move(options)));
}

// Returns the command that goes on where the sweep of `command` ended.
std::string resumeCommand(const SweepOutcome& outcome,
                          const CommandLine& command) {
  std::vector<std::string> options;
  if (command.keepGoing) options.emplace_back(kKeepGoingOption);
  options.emplace_back(kFromOption);
  options.push_back(std::to_string(outcome.resumeIndex));
  return rerunCommand(command, std::move(options));
}

// Returns the line that says how to rebuild the tiles `failed`: the
// command that does, or past kFailuresNamed of them, where the recipe is
// that builds them from the run's own lines.
std::string rebuildLine(const std::vector<long>& failed,
                        const CommandLine& command) {
  if (failed.size() > kFailuresNamed) {
    return "to rebuild the " + std::to_string(failed.size()) +
           " failed tiles: build each tile a line \"tile_batch: tile <index> "
           "failed\" above names, as the recipe \"rebuild-failed-run\" of "
           "docs/parallel.md does";
  }
  return "to rebuild the failed " +
         std::string(failed.size() == 1 ? "tile" : "tiles") + ": " +
         tilesCommand(failed, command, true);
}

}  // namespace

std::string unvisitedTilesLine(const std::vector<long>& tiles,
                               std::string_view left) {
  const bool one = tiles.size() == 1;
  std::string line = std::to_string(tiles.size()) + (one ? " tile" : " tiles") +
                     " with elevation data " + (one ? "lies" : "lie") +
                     " in buckets the sweep never visits, not " +
                     std::string(left) + ":";
  for (const long index : tiles) line += " " + std::to_string(index);
  line += "; build ";
  line += one ? "it" : "each";
  line += " with --tile <index>";
  return line;
}

std::string tilesCommand(const std::vector<long>& tiles,
                         const CommandLine& command, bool keepGoing) {
  std::vector<std::string> options;
  if (keepGoing && tiles.size() > 1) options.emplace_back(kKeepGoingOption);
  for (const long tile : tiles) {
    options.emplace_back(kTileOption);
    options.push_back(std::to_string(tile));
  }
  return rerunCommand(command, std::move(options));
}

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
  const std::chrono::seconds seconds{tenths / kTenthsPerSecond};
  const auto hours = duration_cast<std::chrono::hours>(seconds);
  const auto minutes = duration_cast<std::chrono::minutes>(seconds - hours);
  std::string text;
  if (hours.count() > 0) text += std::to_string(hours.count()) + " h ";
  if (seconds >= std::chrono::minutes(1)) {
    text += std::to_string(minutes.count()) + " min ";
  }
  return text + std::to_string((seconds - hours - minutes).count()) + " s";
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
  // The wait status is dereferenced only past this check, for a built tile whose builder ran. A
  // failed build gets no warning, as buildEndLine already gives its reason.
  if (build.end != BuildOutcome::End::kBuilt || !build.ran()) return {};
  const int status = *build.waitStatus;
  // WEXITSTATUS has a meaning only after WIFEXITED; a builder killed by a signal therefore falls
  // through to the warning.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return "warning: tile " + std::to_string(build.tile) + " was built, but " +
         builderEnding(status);
}

std::string waitingLine(long tile, int signal) {
  return posix::signalName(signal) + ": waiting for the builder of tile " +
         std::to_string(tile) + " to end";
}

std::string terminalWantedLine(long tile) {
  return "the builder of tile " + std::to_string(tile) +
         " waits to use the terminal, which this run in the background "
         "cannot lend it: bring the run to the foreground (fg)";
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
  std::vector<std::string> lines;
  // A run of one --tile is itself the command that finishes its job.
  const bool named =
      command.action == CommandLine::Action::kSweep || command.tiles.size() > 1;
  const bool rebuild =
      named && command.keepGoing && !outcome.failedTiles.empty();
  switch (outcome.end) {
    case End::kComplete:
      lines.push_back(line);
      if (rebuild) lines.push_back(rebuildLine(outcome.failedTiles, command));
      return lines;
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
      line += ", stopped by " + posix::signalName(outcome.signal) +
              (outcome.build && outcome.build->ran()
                   ? " during the build of tile " +
                         std::to_string(outcome.build->tile)
                   : " at bucket " + at);
      break;
  }
  lines.push_back(line);
  // Pasted in this order once the cause is mended, these build every tile
  // the run left unbuilt, and none it built.
  if (rebuild) lines.push_back(rebuildLine(outcome.failedTiles, command));
  if (command.action == CommandLine::Action::kSweep) {
    lines.push_back("to resume: " + resumeCommand(outcome, command));
  } else if (named && !outcome.tilesLeft.empty()) {
    lines.push_back("to build the rest: " + tilesCommand(outcome.tilesLeft,
                                                         command,
                                                         command.keepGoing));
  }
  return lines;
}

}  // namespace terrain
