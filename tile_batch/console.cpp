#include "tile_batch/console.hpp"

#include <unistd.h>

namespace terrain {

Console::Console()
    : out_(STDOUT_FILENO),
      err_(STDERR_FILENO),
      progressLine_(err_),
      showsProgress_(::isatty(STDERR_FILENO) == 1),
      outputOnTerminal_(::isatty(STDOUT_FILENO) == 1),
      start_(std::chrono::steady_clock::now()) {}

bool Console::printLine(std::string_view line) {
  if (outputOnTerminal_) progressLine_.clear();
  out_.append(line);
  out_.append("\n");
  return out_.flush();
}

void Console::printNote(std::string_view line) {
  progressLine_.clear();
  err_.append(line);
  err_.append("\n");
  static_cast<void>(err_.flush());
}

void Console::refreshProgress() {
  if (!showsProgress_) return;
  const std::chrono::steady_clock::time_point now =
      std::chrono::steady_clock::now();
  if (!progressLine_.due(now)) return;
  progress_.elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(now - start_);
  progressLine_.draw(progressText(progress_), now);
}

std::optional<std::chrono::steady_clock::duration> Console::untilProgressDue()
    const {
  if (!showsProgress_) return std::nullopt;
  return progressLine_.untilDue(std::chrono::steady_clock::now());
}

}  // namespace terrain
