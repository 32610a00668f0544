#ifndef TERRAIN_LANDCOVER_POSITION_TEXT_HPP_
#define TERRAIN_LANDCOVER_POSITION_TEXT_HPP_

#include <optional>
#include <string>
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

// A position read from a line written the plain way: its texts as
// splitPosition gives them and their values in degrees.
struct PlainPosition {
  PositionText text;
  double longitude = 0;
  double latitude = 0;
};

// Returns the position of `line` when it is written as nearly every input
// writes one: two plain decimals (an optional minus, digits with at most one
// point among them, at most 19 digits) separated by blanks or tabs or one
// comma with blanks or tabs beside it, nothing before or after them, and on
// the globe short of its edges (within -180 and 180, -90 and 90, both
// exclusive). Its texts and values are then the ones splitPosition and
// readPosition give, at a fraction of their cost. Returns nothing for any
// other line, which those two then read.
std::optional<PlainPosition> readPlainPosition(std::string_view line);

// Returns the position of the texts `longitude` and `latitude` when each is
// a plain decimal as readPlainPosition reads one, nothing before or after
// it, and the position lies on the globe short of its edges: its values are
// then the ones readPosition gives. Returns nothing for any other texts.
std::optional<PlainPosition> readPlainCoordinates(std::string_view longitude,
                                                  std::string_view latitude);

// Returns whether `line` holds nothing but blanks and tabs.
bool isBlankLine(std::string_view line);

// Returns whether `text` is how exports write a missing number: nothing but
// blanks, or NA, N/A, NaN, null or None in any case, blanks around it
// allowed.
bool isMissingValue(std::string_view text);

// What a WKT geometry text holds, as a position.
struct WktPoint {
  enum class Kind {
    kPoint,     // POINT (lon lat): `position` holds the two texts
    kEmpty,     // POINT EMPTY, or a missing value: no position
    kNotAPoint  // anything else
  };
  Kind kind = Kind::kNotAPoint;
  PositionText position;
};

// Reads `text` as a WKT point: "POINT", optionally "Z", "M" or "ZM", then in
// parentheses a longitude, a latitude and any further ordinates, which are
// ignored, separated by blanks; any case, blanks around the parts allowed.
// The position's texts are views into `text`, not checked to be numbers.
WktPoint readWktPoint(std::string_view text);

// Returns `text` with its one comma made a point, when it holds one comma
// and no point, as a coordinate written with a decimal comma does
// ("-122,4"); otherwise `text` as it is.
std::string withDecimalPoint(std::string_view text);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_POSITION_TEXT_HPP_
