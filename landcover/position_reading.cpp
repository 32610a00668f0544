#include "landcover/position_reading.hpp"

#include <optional>
#include <string_view>

#include "landcover/globe_edge.hpp"
#include "landcover/landcover.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kLongitudeOff =
    "longitude %s is off the globe (-180 to 180)";
constexpr std::string_view kLatitudeOff =
    "latitude %s is off the globe (-90 to 90)";
constexpr std::string_view kLatitudeOffSwapped =
    "latitude %s is off the globe (-90 to 90): longitude and latitude "
    "swapped?";
constexpr std::string_view kBothOff =
    "longitude %s and latitude %s are off the globe";

// Returns the coordinate that `text` holds, on the side of the globe's edge
// the text itself lies on, or nothing when it is no finite number.
std::optional<double> readCoordinate(std::string_view text, double edge) {
  const std::optional<double> value = parseCoordinate(text);
  if (!value) return value;
  return onTheSideOfTheText(*value, text, edge);
}

bool within(double value, double edge) {
  return value >= -edge && value <= edge;
}

// Returns what is off the globe in a position that is, as the texts give it.
std::string offTheGlobe(const PositionText& text, bool longitudeOn,
                        double longitude, double latitude) {
  const std::string longitudeText = displayWord(text.longitude);
  const std::string latitudeText = displayWord(text.latitude);
  const bool latitudeOn = within(latitude, LandCover::kNorthEdge);
  if (!longitudeOn && !latitudeOn) {
    return fill(kBothOff, {longitudeText, latitudeText});
  }
  if (!longitudeOn) return fill(kLongitudeOff, {longitudeText});
  // Only a latitude can be off while the two swapped lie on the globe: a
  // longitude that is a latitude is on the globe as a longitude too.
  const bool swappedOn = within(latitude, LandCover::kEastEdge) &&
                         within(longitude, LandCover::kNorthEdge);
  return fill(swappedOn ? kLatitudeOffSwapped : kLatitudeOff, {latitudeText});
}

}  // namespace

PositionReading readPosition(const PositionText& text) {
  PositionReading reading;
  const std::optional<double> longitude =
      readCoordinate(text.longitude, LandCover::kEastEdge);
  if (!longitude) {
    reading.outcome = PositionReading::Outcome::kLongitudeNotANumber;
    return reading;
  }
  const std::optional<double> latitude =
      readCoordinate(text.latitude, LandCover::kNorthEdge);
  if (!latitude) {
    reading.outcome = PositionReading::Outcome::kLatitudeNotANumber;
    return reading;
  }
  reading.longitude = *longitude;
  reading.latitude = *latitude;
  const bool longitudeOn = within(*longitude, LandCover::kEastEdge);
  if (longitudeOn && within(*latitude, LandCover::kNorthEdge)) return reading;
  reading.outcome = PositionReading::Outcome::kOffTheGlobe;
  reading.offTheGlobe = offTheGlobe(text, longitudeOn, *longitude, *latitude);
  return reading;
}

}  // namespace terrain
