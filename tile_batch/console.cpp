#include "tile_batch/console.hpp"

#include <unistd.h>

#include "posix/terminal.hpp"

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
