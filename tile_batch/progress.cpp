#include "tile_batch/progress.hpp"

#include <algorithm>
#include <string>

#include "tile_batch/sweep_walk.hpp"

namespace terrain {
namespace {

constexpr long kSecondsPerMinute = 60;
constexpr long kSecondsPerHour = 3600;
constexpr long kTwoDigits = 10;

// Returns `value` (0 to 99) in two digits.
std::string twoDigits(long value) {
  return (value < kTwoDigits ? "0" : "") + std::to_string(value);
}

// Returns `seconds` as H:MM:SS.
std::string hoursMinutesSeconds(long seconds) {
  return std::to_string(seconds / kSecondsPerHour) + ":" +
         twoDigits(seconds % kSecondsPerHour / kSecondsPerMinute) + ":" +
         twoDigits(seconds % kSecondsPerMinute);
}

}  // namespace

std::string progressText(const Progress& progress) {
  std::string text =
      "bucket " + std::to_string(progress.bucket) + " of " +
      std::to_string(SweepWalk::kBuckets) + ", " +
      std::to_string(progress.built) +
      (progress.built == 1 ? " tile built, " : " tiles built, ") +
      hoursMinutesSeconds(static_cast<long>(progress.elapsed.count()));
  if (!progress.tile.empty()) {
    text += ", building tile " + std::string(progress.tile);
  }
  return text;
}

std::chrono::steady_clock::duration ProgressLine::untilDue(
    std::chrono::steady_clock::time_point now) const {
  if (due(now)) return std::chrono::steady_clock::duration::zero();
  return lastDrawing_ + kRedrawInterval - now;
}

std::size_t ProgressLine::fitted(std::size_t length, std::size_t columns) {
  if (columns == 0) return length;
  return std::min(length, columns - 1);
}

void ProgressLine::draw(std::string_view text,
                        std::chrono::steady_clock::time_point now,
                        std::size_t columns) {
  // The text is all ASCII: a byte is a column.
  text = text.substr(0, fitted(text.size(), columns));
  // Back to the start of the line, the new text, and blanks over whatever
  // a longer earlier text left beyond it, as far as the terminal now goes.
  buffer_.assign(1, '\r');
  buffer_ += text;
  const std::size_t covered = fitted(shownLength_, columns);
  if (text.size() < covered) buffer_.append(covered - text.size(), ' ');
  // A terminal that cannot be written to any more loses only this line; the
  // run's own results are on standard output.
  terminal_->append(buffer_);
  static_cast<void>(terminal_->flush());
  shownLength_ = text.size();
  drawn_ = true;
  lastDrawing_ = now;
}

void ProgressLine::clear(std::size_t columns) {
  if (!shown()) return;
  buffer_.assign(1, '\r');
  buffer_.append(fitted(shownLength_, columns), ' ');
  buffer_ += '\r';
  terminal_->append(buffer_);
  static_cast<void>(terminal_->flush());
  shownLength_ = 0;
}

}  // namespace terrain
