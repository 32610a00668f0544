#include "landcover/one_position.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "landcover/landcover.hpp"
#include "landcover/position_reading.hpp"
#include "landcover/raster_check.hpp"
#include "landcover/stream_answers.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kFileLine = "File: %s\n";
constexpr std::string_view kLongitudeLine = "Longitude: %s\n";
constexpr std::string_view kLatitudeLine = "Latitude: %s\n";
constexpr std::string_view kValueLine = "Value is %s \"%s\"\n";
constexpr std::string_view kInvalidLongitude =
    "Invalid longitude: \"%s\" is not a finite number of degrees\n";
constexpr std::string_view kInvalidLatitude =
    "Invalid latitude: \"%s\" is not a finite number of degrees\n";
constexpr std::string_view kOffTheGlobe = "warning: %s\n";

// The stream's default floating-point format: six significant digits, no
// trailing zeros.
constexpr const char* kDegreesFormat = "%g";
constexpr std::size_t kDegreesTextBytes = 32;

// Returns `value` in the stream's default floating-point format.
std::string degreesText(double value) {
  char text[kDegreesTextBytes];
  const int length = std::snprintf(text, sizeof text, kDegreesFormat, value);
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

int lookUpOnePosition(const LookupCommandLine& command,
                      ConsoleStreams& console) {
  const PositionText text{command.longitude, command.latitude};
  const PositionReading reading = readPosition(text);
  switch (reading.outcome) {
    case PositionReading::Outcome::kLongitudeNotANumber:
      console.printError(
          fill(kInvalidLongitude, {displayWord(text.longitude)}));
      return kExitLookupFailure;
    case PositionReading::Outcome::kLatitudeNotANumber:
      console.printError(fill(kInvalidLatitude, {displayWord(text.latitude)}));
      return kExitLookupFailure;
    case PositionReading::Outcome::kOnTheGlobe:
    case PositionReading::Outcome::kOffTheGlobe:
      break;
  }

  // Every line is written as soon as it is complete, so that the echo lines
  // stand before whatever opening the raster prints.
  posix::OutputBuffer& out = console.out();
  const auto printLine = [&out](std::string_view line) {
    out.append(line);
    return out.flush();
  };
  if (!printLine(fill(kFileLine, {command.file})) ||
      !printLine(fill(kLongitudeLine, {degreesText(reading.longitude)})) ||
      !printLine(fill(kLatitudeLine, {degreesText(reading.latitude)}))) {
    return kExitLookupFailure;
  }

  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  try {
    LandCover landCover(command.file);
    warnOfWrongRaster(landCover, command.file, console);
    if (!reading.offTheGlobe.empty()) {
      console.printError(
          console.named(fill(kOffTheGlobe, {reading.offTheGlobe})));
    }
    const std::int32_t value =
        landCover.valueAt(reading.longitude, reading.latitude);
    out.append(
        fill(kValueLine, {codeText(value), LandCover::legendName(value)}));
  } catch (const std::string& message) {
    console.printError(fill(kDiedWithException, {message}));
    return kExitLookupFailure;
  }
  return EXIT_SUCCESS;
}

}  // namespace terrain
