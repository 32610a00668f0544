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

}  // namespace

StreamAnswers::StreamAnswers(LandCover& landCover, ConsoleStreams& console)
    : landCover_(landCover), console_(console) {}

std::int32_t StreamAnswers::lookUp(std::uint64_t line,
                                   const PositionReading& reading) {
  if (!reading.offTheGlobe.empty()) {
    console_.printError(
        fill(kOffTheGlobe,
             {codeText(static_cast<std::int64_t>(line)), reading.offTheGlobe}));
  }
  return landCover_.valueAt(reading.longitude, reading.latitude);
}

bool StreamAnswers::reject(const Rejection& rejection) {
  const std::string_view text = rejection.text;
  const std::string shown =
      rejection.tooLong
          ? displayWord(text.substr(0, kExcerptBytes)).append(kExcerptEnd)
          : displayWord(text);
  return console_.printError(
      fill(kRejected, {codeText(static_cast<std::int64_t>(rejection.line)),
                       rejection.reason, shown}));
}

std::string_view StreamAnswers::reasonFor(PositionReading::Outcome outcome) {
  return outcome == PositionReading::Outcome::kLongitudeNotANumber
             ? kLongitudeNotANumber
             : kLatitudeNotANumber;
}

void appendCode(posix::OutputBuffer& out, std::int32_t value) {
  char digits[std::numeric_limits<std::int32_t>::digits10 + 2];
  const std::to_chars_result result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(
      std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

std::string codeText(std::int64_t value) {
  char digits[std::numeric_limits<std::int64_t>::digits10 + 2];
  const std::to_chars_result result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  return std::string(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace terrain
