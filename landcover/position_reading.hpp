#ifndef TERRAIN_LANDCOVER_POSITION_READING_HPP_
#define TERRAIN_LANDCOVER_POSITION_READING_HPP_

#include <string>

#include "landcover/position_text.hpp"

namespace terrain {

// What the longitude and latitude texts of a position read as.
struct PositionReading {
  enum class Outcome {
    kOnTheGlobe,
    kOffTheGlobe,          // looked up all the same: it lands on no cell
    kLongitudeNotANumber,  // not a finite number of degrees
    kLatitudeNotANumber,   // the longitude is one, the latitude is not
  };
  Outcome outcome = Outcome::kOnTheGlobe;
  // Degrees, east and north positive; 0 for a text that is no number.
  double longitude = 0;
  double latitude = 0;
  // For a position off the globe, what is off as the texts give it, such as
  // "longitude 200 is off the globe (-180 to 180)"; empty otherwise.
  std::string offTheGlobe;

  // Returns whether the position can be looked up: on the globe or off it.
  bool isNumber() const {
    return outcome == Outcome::kOnTheGlobe || outcome == Outcome::kOffTheGlobe;
  }
};

// Reads a position from its texts, as every form of the lookup reads one:
// each text as parseCoordinate reads it, a text whose exact value lies beyond
// an edge of the globe but reads as the edge itself kept on its own side of
// it, then whether the position lies on the globe (-180 to 180, -90 to 90,
// the edges included) and, when it does not, what is off it, with a hint
// when the longitude and latitude seem swapped. The longitude is read first:
// when neither is a number, the outcome is kLongitudeNotANumber.
PositionReading readPosition(const PositionText& text);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_POSITION_READING_HPP_
