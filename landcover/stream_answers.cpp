/*
 * Turns position readings into class codes from one raster and reports on standard error what is
 * off the globe or gets no answer. A caller either lets lookUp() warn and then answer, or calls
 * valueAt() and warn() apart to put its own output between them. Each reject() adds to rejected_,
 * which finish() turns into the closing message and the result of the run, so finish() comes last.
 */
#include "landcover/stream_answers.hpp"

#include <charconv>
#include <iterator>
#include <limits>

#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kOffTheGlobe = "line %s: warning: %s\n";
constexpr std::string_view kRejected = "line %s: %s: %s\n";
constexpr std::string_view kExcerptEnd = "...";
constexpr std::string_view kLongitudeNotANumber =
    "the longitude is not a finite number of degrees";
constexpr std::string_view kLatitudeNotANumber =
    "the latitude is not a finite number of degrees";
constexpr std::string_view kRejectedCount = "%s not answered\n";
constexpr std::string_view kPlural = "s";

}  // namespace

StreamAnswers::StreamAnswers(LandCover& landCover, ConsoleStreams& console)
    : landCover_(landCover), console_(console) {}

std::int32_t StreamAnswers::lookUp(std::uint64_t line,
                                   const PositionReading& reading) {
  warn(line, reading);
  return valueAt(reading);
}

std::int32_t StreamAnswers::valueAt(const PositionReading& reading) {
  return landCover_.valueAt(reading.longitude, reading.latitude);
}

void StreamAnswers::warn(std::uint64_t line, const PositionReading& reading) {
  // An empty offTheGlobe marks a position on the globe; otherwise it holds the text of the
  // warning.
  if (reading.offTheGlobe.empty()) return;
  console_.printError(
      fill(kOffTheGlobe,
           {codeText(static_cast<std::int64_t>(line)), reading.offTheGlobe}));
}

bool StreamAnswers::finish(std::string_view unit) {
  if (rejected_ == 0) return true;
  // With 2 rejected and the unit "line", the message reads "2 lines not answered".
  console_.printError(
      console_.named(fill(kRejectedCount, {counted(rejected_, unit)})));
  return false;
}

std::string counted(std::uint64_t count, std::string_view unit) {
  std::string text = codeText(static_cast<std::int64_t>(count));
  text += ' ';
  text += unit;
  if (count != 1) text += kPlural;
  return text;
}

bool StreamAnswers::reject(const Rejection& rejection) {
  // Counted before the message is printed, so finish() still returns false when printing fails.
  ++rejected_;
  const std::string_view text = rejection.text;
  // The cut comes before displayWord(), so kExcerptBytes limits the bytes of input taken, not the
  // length of what is shown.
  const std::string shown =
      rejection.tooLong
          ? displayWord(text.substr(0, kExcerptBytes)).append(kExcerptEnd)
          : displayWord(text);
  return console_.printError(
      fill(kRejected, {codeText(static_cast<std::int64_t>(rejection.line)),
                       rejection.reason, shown}));
}

// Every outcome but kLongitudeNotANumber gets the latitude's reason, so this must not be asked
// about a reading that is a number.
std::string_view StreamAnswers::reasonFor(PositionReading::Outcome outcome) {
  return outcome == PositionReading::Outcome::kLongitudeNotANumber
             ? kLongitudeNotANumber
             : kLatitudeNotANumber;
}

void appendCode(posix::OutputBuffer& out, std::int32_t value) {
  // digits10 is 9, one less than the longest value has; the other place is for the sign.
  // "-2147483648" fills all 11, so to_chars cannot run out of room.
  char digits[std::numeric_limits<std::int32_t>::digits10 + 2];
  const std::to_chars_result result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(
      std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

std::string codeText(std::int64_t value) {
  // Here 18 + 2 = 20 places, just enough for the lowest value, a sign and 19 digits.
  char digits[std::numeric_limits<std::int64_t>::digits10 + 2];
  const std::to_chars_result result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  return std::string(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace terrain
