#ifndef TERRAIN_LANDCOVER_GLOBE_EDGE_HPP_
#define TERRAIN_LANDCOVER_GLOBE_EDGE_HPP_

#include <string_view>

namespace terrain {

// Returns `value`, the double that the number in `text` was read as, moved
// to the next double on the side of the edge that the text's exact value
// lies on, when `value` is exactly `edge` or -`edge` but the text is not:
// "179.99999999999999" reads as 180 and "90.000000000000001" as 90, yet the
// first lies west of the antimeridian and the second beyond the pole; so do
// hexadecimal texts with more bits than a double holds. Any other value, and
// a text that is not a number as strtod reads it, is returned as it is.
// `edge` is a positive whole number of degrees.
double onTheSideOfTheText(double value, std::string_view text, double edge);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_GLOBE_EDGE_HPP_
