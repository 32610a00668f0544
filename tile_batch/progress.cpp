#include "tile_batch/progress.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "text/utf8.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {
namespace {

constexpr long kTwoDigits = 10;

// Returns `value` (0 to 99) in two digits.
std::string twoDigits(long value) {
  return (value < kTwoDigits ? "0" : "") + std::to_string(value);
}

// What separates the parts of the line: a middle dot, U+00B7, in UTF-8.
constexpr std::string_view kSeparator = " \xc2\xb7 ";

// Returns how many columns the UTF-8 `text` takes, a character each.
std::size_t columnsOf(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(),
                    [](char byte) { return !continuesCharacter(byte); }));
}

// Returns the longest start of `text` that takes at most `columns` columns
// and ends at the end of a character.
std::string_view firstColumns(std::string_view text, std::size_t columns) {
  std::size_t taken = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continuesCharacter(text[i])) continue;
    if (taken == columns) return text.substr(0, i);
    ++taken;
  }
  return text;
}

}  // namespace

std::string clockText(std::chrono::seconds seconds) {
  using std::chrono::duration_cast;
  const auto hours = duration_cast<std::chrono::hours>(seconds);
  const auto minutes = duration_cast<std::chrono::minutes>(seconds - hours);
  return std::to_string(hours.count()) + ":" +
         twoDigits(static_cast<long>(minutes.count())) + ":" +
         twoDigits(static_cast<long>((seconds - hours - minutes).count()));
}

void Progress::addBuild(std::chrono::steady_clock::duration took) {
  recent[static_cast<std::size_t>(finished) % kRecentBuilds] = took;
  ++finished;
  building += took;
}

namespace {

// Returns the time the builds not yet finished would take: at the mean of
// all the builds so far, or of the last few when that is longer, so that
// builds growing slower raise the estimate; rounded up, so that work left
// never shows as none.
std::chrono::seconds timeLeft(const Progress& progress) {
  const long ahead = std::max(progress.tiles - progress.finished, 0L);
  const std::size_t recentCount = std::min(
      static_cast<std::size_t>(progress.finished), Progress::kRecentBuilds);
  std::chrono::steady_clock::duration recentSum{};
  for (std::size_t i = 0; i < recentCount; ++i) recentSum += progress.recent[i];
  const std::chrono::steady_clock::duration mean =
      std::max(progress.building / progress.finished,
               recentCount > 0 ? recentSum / static_cast<long>(recentCount)
                               : std::chrono::steady_clock::duration::zero());
  return std::chrono::ceil<std::chrono::seconds>(mean * ahead);
}

// The parts of the progress line that may be left out to make it fit,
// in the order they go.
enum Optional : unsigned {
  kBucketPart = 1U,
  kClockPart = 2U,
  kFailuresPart = 4U,
};

// Returns the progress line without the parts of `left` (Optional bits).
std::string progressParts(const Progress& progress, unsigned left) {
  std::string text;
  if (progress.tiles == 0) {
    text = "no tile yet";
  } else {
    text = "tile " + std::to_string(progress.tile) + " of " +
           std::to_string(progress.tiles);
  }
  if (progress.failed > 0 && (left & kFailuresPart) == 0) {
    text += kSeparator;
    text += std::to_string(progress.failed) + " failed";
  }
  // A --tile bucket outside the sweep has no place in it.
  if (progress.bucket > 0 && (left & kBucketPart) == 0) {
    text += kSeparator;
    text += "bucket " + std::to_string(progress.bucket) + " of " +
            std::to_string(SweepWalk::kBuckets);
  }
  if ((left & kClockPart) == 0) {
    text += kSeparator;
    text += clockText(progress.elapsed);
  }
  if (progress.finished > 0) {
    text += kSeparator;
    text += "about " + clockText(timeLeft(progress)) + " left";
  }
  if (!progress.tileBeingBuilt.empty()) {
    text += kSeparator;
    text += "building " + std::string(progress.tileBeingBuilt);
  }
  return text;
}

}  // namespace

std::string progressText(const Progress& progress, std::size_t columns) {
  // Each step leaves out one part more, the least telling first.
  constexpr unsigned kSteps[] = {0U, kBucketPart, kBucketPart | kClockPart,
                                 kBucketPart | kClockPart | kFailuresPart};
  std::string text;
  for (const unsigned left : kSteps) {
    text = progressParts(progress, left);
    if (columns == 0 || columnsOf(text) < columns) break;
  }
  return text;
}

std::size_t ProgressLine::fitted(std::size_t width, std::size_t columns) {
  if (columns == 0) return width;
  return std::min(width, columns - 1);
}

void ProgressLine::draw(std::string_view text,
                        std::chrono::steady_clock::time_point now,
                        std::size_t columns) {
  text = firstColumns(text, fitted(columnsOf(text), columns));
  const std::size_t width = columnsOf(text);
  // Back to the start of the line, the new text, and blanks over whatever
  // a longer earlier text left beyond it, as far as the terminal now goes.
  buffer_.assign(1, '\r');
  buffer_ += text;
  const std::size_t covered = fitted(shownColumns_, columns);
  if (width < covered) buffer_.append(covered - width, ' ');
  // A terminal that cannot be written to any more loses only this line; the
  // run's own results are on standard output.
  terminal_->append(buffer_);
  static_cast<void>(terminal_->flush());
  shownColumns_ = width;
  drawn_ = true;
  lastDrawing_ = now;
}

void ProgressLine::clear(std::size_t columns) {
  if (!shown()) return;
  buffer_.assign(1, '\r');
  buffer_.append(fitted(shownColumns_, columns), ' ');
  buffer_ += '\r';
  terminal_->append(buffer_);
  static_cast<void>(terminal_->flush());
  shownColumns_ = 0;
}

}  // namespace terrain
