#include "landcover/lookup.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "landcover/landcover.hpp"

namespace terrain {
namespace {

constexpr int kExpectedArguments = 4;  // the program name and three more
constexpr const char* kProgramName = "landcover_lookup";
constexpr const char* kUsageArguments = " <filename> <lon> <lat>";

// Returns the finite number that `text` holds as std::strtod reads it, with
// blanks allowed before and after it and nothing else around it. Returns
// nothing for text without a number, trailing garbage, NaN, an infinity or a
// number too large for a double; a number too small for one reads as the
// nearest double, which is as good a position as the text.
std::optional<double> parseCoordinate(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text) return std::nullopt;
  while (std::isspace(static_cast<unsigned char>(*end)) != 0) ++end;
  // Overflow gives an infinity, so the finiteness test catches it too.
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Prints why a coordinate argument was rejected on standard error.
void reportInvalid(const char* name, const char* text) {
  std::cerr << "Invalid " << name << ": \"" << text
            << "\" is not a finite number of degrees" << std::endl;
}

}  // namespace

int runLookup(int argc, char** argv) {
  if (argc != kExpectedArguments) {
    std::cerr << "Usage: " << (argc > 0 ? argv[0] : kProgramName)
              << kUsageArguments << std::endl;
    return kExitLookupFailure;
  }
  const std::string file = argv[1];
  const char* const longitudeText = argv[2];
  const char* const latitudeText = argv[3];
  const std::optional<double> longitude = parseCoordinate(longitudeText);
  if (!longitude) {
    reportInvalid("longitude", longitudeText);
    return kExitLookupFailure;
  }
  const std::optional<double> latitude = parseCoordinate(latitudeText);
  if (!latitude) {
    reportInvalid("latitude", latitudeText);
    return kExitLookupFailure;
  }

  std::cout << "File: " << file << std::endl;
  std::cout << "Longitude: " << *longitude << std::endl;
  std::cout << "Latitude: " << *latitude << std::endl;

  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  try {
    LandCover landCover(file);
    const std::int32_t value = landCover.valueAt(*longitude, *latitude);
    std::cout << "Value is " << value << " \"" << landCover.describe(value)
              << '"' << std::endl;
  } catch (const std::string& message) {
    std::cerr << "Died with exception: " << message << std::endl;
    return kExitLookupFailure;
  }
  return EXIT_SUCCESS;
}

}  // namespace terrain
