#ifndef TERRAIN_LANDCOVER_POSITION_TEXT_HPP_
#define TERRAIN_LANDCOVER_POSITION_TEXT_HPP_

#include <optional>
#include <string_view>

namespace terrain {

// Returns the finite number that `text` holds as std::strtod reads it in the
// C locale, with blanks allowed before and after it and nothing else around
// it. Returns nothing for text without a number, trailing garbage (a NUL byte
// included), NaN, an infinity or a number too large for a double; a number
// too small for one reads as the nearest double, which is as good a position
// as the text.
std::optional<double> parseCoordinate(std::string_view text);

// The longitude and latitude texts of one line of positions.
struct PositionText {
  std::string_view longitude;
  std::string_view latitude;
};

// Splits `line` into a longitude and a latitude text, separated by blanks or
// tabs, or by one comma with optional blanks or tabs on either side; blanks
// and tabs around the whole, and the white space parseCoordinate skips around
// each text, are dropped. Returns nothing when the line does not hold exactly
// two such texts. The texts are views into `line` and are not checked to be
// numbers.
std::optional<PositionText> splitPosition(std::string_view line);

// Returns whether `line` holds nothing but blanks and tabs.
bool isBlankLine(std::string_view line);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_POSITION_TEXT_HPP_
