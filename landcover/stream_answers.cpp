/*
 * Turns position readings into class codes from one raster and keeps four tallies as it goes, from
 * which the closing notes on standard error are made. A reading passes through warn(), which sorts
 * a position off the globe by how it is off, and valueAt(), which counts it as answered and asks
 * the raster. Rejected input goes through reject() and is tallied apart. finish() comes last,
 * since it compares the finished tallies and takes its result from the rejections alone.
 */
#include "landcover/stream_answers.hpp"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "text/counted.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"
#include "text/utf8.hpp"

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
constexpr std::string_view kOffTheGlobeCount =
    "%s off the globe, answered -1 (Unknown)\n";
// Positions off the globe are counted in this unit, whatever unit the form hands to finish().
constexpr CountedUnit kPositionUnit = {"position", "positions"};
constexpr std::string_view kProjectedHint =
    "most positions are thousands of degrees or more off the globe, as "
    "projected coordinates in metres are: reproject them to longitude and "
    "latitude first, such as ogr2ogr -f CSV -s_srs EPSG:3857 -t_srs EPSG:4326 "
    "-lco GEOMETRY=AS_XY points_4326.csv points.csv (with the source's own "
    "EPSG code), or gdalwarp -t_srs EPSG:4326 for a raster of the points\n";
constexpr std::string_view kSwappedHint =
    "most latitudes are off the globe while their longitudes lie within "
    "-90 to 90: the longitude and latitude look swapped; the longitude comes "
    "first, or for a CSV file name the columns with --lon-column and "
    "--lat-column\n";
// A coordinate this far from zero, in degrees, is no coordinate in degrees
// that a slip of a digit gives, but a projected one in metres.
constexpr double kFarOffDegrees = 1000;

}  // namespace

StreamAnswers::StreamAnswers(LandCover& landCover, ConsoleStreams& console)
    : landCover_(landCover), console_(console) {}

std::int32_t StreamAnswers::lookUp(std::uint64_t line,
                                   const PositionReading& reading) {
  warn(line, reading);
  return valueAt(reading);
}

// Counts before the lookup, so a position whose lookup throws is counted too. A caller that skips
// lookUp() must still call warn(), or the tallies behind the hints miss the position.
std::int32_t StreamAnswers::valueAt(const PositionReading& reading) {
  ++answered_;
  return landCover_.valueAt(reading.longitude, reading.latitude);
}

void StreamAnswers::warn(std::uint64_t line, const PositionReading& reading) {
  if (reading.offTheGlobe.empty()) return;
  const double longitude = std::fabs(reading.longitude);
  const double latitude = std::fabs(reading.latitude);
  ++offTheGlobe_;
  // Signs are dropped above, so -13600000 counts as far off just as 13600000 does.
  if (longitude >= kFarOffDegrees || latitude >= kFarOffDegrees) ++farOff_;
  // Longitude 37.8 with latitude -122.4 passes: 122.4 is beyond 90 but within 180, and 37.8 would
  // do as a latitude. No position is both swapped and far off, as this test bounds both
  // coordinates well below 1000.
  if (latitude > LandCover::kNorthEdge && latitude <= LandCover::kEastEdge &&
      longitude <= LandCover::kNorthEdge) {
    ++swapped_;
  }
  console_.printError(
      fill(kOffTheGlobe,
           {codeText(static_cast<std::int64_t>(line)), reading.offTheGlobe}));
}

void StreamAnswers::sumUpOffTheGlobe() {
  if (offTheGlobe_ == 0) return;
  console_.printError(console_.named(
      fill(kOffTheGlobeCount,
           {counted(offTheGlobe_, kPositionUnit.one, kPositionUnit.many)})));
  // A few positions off the globe are slips of their own; most of them, a
  // whole input read the wrong way.
  if (offTheGlobe_ * 2 <= answered_) return;
  // Both tests ask for more than half: with 10 answered, 5 off the globe give no hint, while 6 do
  // if at least 4 of them share a cause. With mixed causes neither hint is printed.
  if (farOff_ * 2 > offTheGlobe_) {
    console_.printError(console_.named(kProjectedHint));
  } else if (swapped_ * 2 > offTheGlobe_) {
    console_.printError(console_.named(kSwappedHint));
  }
}

// Positions off the globe were answered, so they leave the result true. The tallies are not reset,
// so a second call would repeat the notes.
bool StreamAnswers::finish(const CountedUnit& unit) {
  sumUpOffTheGlobe();
  if (rejected_ == 0) return true;
  console_.printError(console_.named(
      fill(kRejectedCount, {counted(rejected_, unit.one, unit.many)})));
  return false;
}

// Counts the rejection before printing, so finish() returns false even when the message could not
// be written. The text is cut before displayWord() and the dots are added after it, so the limit
// applies to bytes of input, not to the form shown.
bool StreamAnswers::reject(const Rejection& rejection) {
  ++rejected_;
  const std::string_view text = rejection.text;
  const std::string shown =
      rejection.tooLong ? displayWord(characterPrefix(text, kExcerptBytes))
                              .append(kExcerptEnd)
                        : displayWord(text);
  return console_.printError(
      fill(kRejected, {codeText(static_cast<std::int64_t>(rejection.line)),
                       rejection.reason, shown}));
}

// Any outcome but kLongitudeNotANumber yields the latitude's reason, so call it only for a reading
// that failed.
std::string_view StreamAnswers::reasonFor(PositionReading::Outcome outcome) {
  return outcome == PositionReading::Outcome::kLongitudeNotANumber
             ? kLongitudeNotANumber
             : kLatitudeNotANumber;
}

void appendCode(posix::OutputBuffer& out, std::int32_t value) {
  // digits10 is 9, one less than the longest value's digits; the 2 extra make room for that digit
  // and a minus sign, as in the 11 characters of -2147483648. The conversion therefore cannot run
  // out of room, and its error code is not looked at.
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
  // to_chars writes no terminating null, so the length comes from the end pointer.
  return std::string(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace terrain
