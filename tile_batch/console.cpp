#include "tile_batch/console.hpp"

#include <unistd.h>

#include "posix/terminal.hpp"

namespace terrain {

Console::Console()
    : out_(STDOUT_FILENO),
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

void Console::printNote(std::string_view line) {
  if (progressLine_.shown()) {
    progressLine_.clear(posix::terminalColumns(STDERR_FILENO));
  }
  err_.append(line);
  err_.append("\n");
  static_cast<void>(err_.flush());
}

void Console::refreshProgress() {
  if (!showsProgress_) return;
  if (!progressLine_.due(std::chrono::steady_clock::now())) return;
  drawProgress();
}

void Console::drawProgress() {
  if (!showsProgress_) return;
  const std::chrono::steady_clock::time_point now =
      std::chrono::steady_clock::now();
  progress_.elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(now - start_);
  progressLine_.draw(progressText(progress_), now,
                     posix::terminalColumns(STDERR_FILENO));
}

}  // namespace terrain
