#include "tile_batch/console.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "posix/terminal.hpp"
#include "tile_batch/run_notes.hpp"
#include "tile_batch/sweep_outcome.hpp"

namespace terrain {

namespace {

constexpr std::string_view kProgram = "tile_batch";

}  // namespace

Console::Console()
    : streams_(kProgram),
      out_(streams_.out()),
      err_(STDERR_FILENO),
      progressLine_(err_),
      showsProgress_(posix::isTerminal(STDERR_FILENO)),
      outputOnTerminal_(posix::isTerminal(STDOUT_FILENO)),
      start_(std::chrono::steady_clock::now()) {}

bool Console::printLine(std::string_view line) {
  if (outputOnTerminal_ && progressLine_.shown()) {
    progressLine_.clear(posix::terminalColumns(STDERR_FILENO));
  }
  out_.append(line);
  out_.append("\n");
  return out_.flush();
}

void Console::printNote(std::string_view message) {
  printText(streams_.named(message));
}

void Console::printText(std::string_view text) {
  if (progressLine_.shown()) {
    progressLine_.clear(posix::terminalColumns(STDERR_FILENO));
  }
  err_.append(text);
  err_.append("\n");
  static_cast<void>(err_.flush());
}

void Console::reportLostOutput(int error) {
  std::string line = streams_.cannotWrite(error);
  // The shared text ends its line already.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  printText(line);
}

int Console::finish(int status, int failureStatus) {
  if (out_.error() != 0) return status;
  return streams_.finish(status, failureStatus);
}

void Console::tilesNamed(long count) { progress_.tiles = count; }

void Console::bucketVisited(const SweepWalk& walk) {
  if (!showsProgress_) return;
  progress_.bucket = walk.ordinal();
  refreshProgress();
}

void Console::tilesAhead(const SweepWalk& walk, long ahead) {
  static_cast<void>(walk);
  // The tiles reached before this walk (those of earlier --tile indices)
  // and a count made for the run as a whole stand.
  progress_.tiles = std::max(progress_.tiles, progress_.tile + ahead);
}

void Console::buildStarted(const Bucket& bucket) {
  static_cast<void>(bucket);
  ++progress_.tile;
  // Data that came after the count is built all the same.
  progress_.tiles = std::max(progress_.tiles, progress_.tile);
}

void Console::builderRunning(const Bucket& bucket) {
  tileBeingBuilt_ = bucket.indexString();
  progress_.tileBeingBuilt = tileBeingBuilt_;
  drawBuildStart();
}

void Console::buildEnded(const Bucket& bucket, const BuildOutcome& build,
                         AfterBuild next) {
  static_cast<void>(bucket);
  progress_.tileBeingBuilt = {};
  if (next == AfterBuild::kInterrupted || next == AfterBuild::kOutputLost) {
    // The sweep ends here, and its summary tells why.
    return;
  }
  progress_.addBuild(build.took);
  const bool failed = !build;
  if (failed) ++progress_.failed;
  // On a terminal the progress line tells the rest; elsewhere, for a log,
  // every build is told.
  if (!showsProgress_ || (failed && next == AfterBuild::kGoesOn)) {
    printNote(buildEndLine(build, progress_.tile, progress_.tiles));
  }
  if (const std::optional<std::string> warning = endingWarning(build)) {
    printNote(*warning);
  }
  // The build has ended: the terminal is tile_batch's again.
  if (next == AfterBuild::kGoesOn) drawBuildEnd();
}

void Console::sweepEnded(const SweepOutcome& outcome,
                         const CommandLine& command) {
  if (outcome.end == SweepOutcome::End::kOutputLost) {
    reportLostOutput(outputError());
  }
  // Like every note, the summary takes the place of the progress line.
  for (const std::string& line : sweepSummary(outcome, command)) {
    printNote(line);
  }
  if (!outcome.unvisitedFailure.empty()) {
    printText(outcome.unvisitedFailure);
  } else if (!outcome.unvisitedTiles.empty()) {
    printNote(unvisitedTilesLine(outcome.unvisitedTiles, "built"));
    printNote("to build them: " +
              tilesCommand(outcome.unvisitedTiles, command, true));
  }
}

void Console::refreshProgress() {
  if (!showsProgress_) return;
  const std::chrono::steady_clock::time_point now =
      std::chrono::steady_clock::now();
  if (progressLine_.due(now)) drawProgress(now);
}

void Console::drawBuildStart() {
  if (!showsProgress_) return;
  const std::chrono::steady_clock::time_point now =
      std::chrono::steady_clock::now();
  // A clock of its own: the drawing at the end of the build before, which
  // is mostly just before, must not keep a long build from being named.
  // Builds faster than that go unnamed, unless a note has just taken the
  // line's place and nothing would stand there.
  if (now - lastBuildStart_ < ProgressLine::kRedrawInterval &&
      progressLine_.shown()) {
    return;
  }
  lastBuildStart_ = now;
  drawProgress(now);
}

void Console::drawBuildEnd() {
  if (!showsProgress_) return;
  const std::chrono::steady_clock::time_point now =
      std::chrono::steady_clock::now();
  if ((showsBuild_ && progressLine_.shown()) || progressLine_.due(now)) {
    drawProgress(now);
  }
}

void Console::drawProgress(std::chrono::steady_clock::time_point now) {
  progress_.elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(now - start_);
  const std::size_t columns = posix::terminalColumns(STDERR_FILENO);
  progressLine_.draw(progressText(progress_, columns), now, columns);
  showsBuild_ = !progress_.tileBeingBuilt.empty();
}

}  // namespace terrain
