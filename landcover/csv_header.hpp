#ifndef TERRAIN_LANDCOVER_CSV_HEADER_HPP_
#define TERRAIN_LANDCOVER_CSV_HEADER_HPP_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "landcover/command_line.hpp"

namespace terrain {

// The class columns the CSV form fills, by the names a header gives them.
inline constexpr std::string_view kCodeColumn = "landcover_code";
inline constexpr std::string_view kNameColumn = "landcover_name";

// A coordinate, a WKT point or a column's name is a few dozen bytes; a
// longer one is kept only to this length, and read as no number or name.
inline constexpr std::size_t kMaxFieldBytes = 1024;

// A field's text, gathered from the pieces a record's parts split into, up
// to kMaxFieldBytes.
struct FieldCapture {
  std::string text;
  bool tooLong = false;

  // Empties the capture for the next field.
  void clear() {
    text.clear();
    tooLong = false;
  }
  // Adds `piece` to the text, or marks the field too long to keep.
  void add(std::string_view piece) {
    if (tooLong) return;
    if (text.size() + piece.size() > kMaxFieldBytes) {
      tooLong = true;
      return;
    }
    text.append(piece);
  }
};

// The columns whose names' words name one coordinate (axisOfWords): the
// first two, which is enough to tell one from more.
struct WordColumns {
  std::optional<std::size_t> first;
  std::string firstName;
  std::optional<std::size_t> second;
  std::string secondName;

  // Notes column `index`, named `name`, unless two are noted already.
  void add(std::size_t index, std::string_view name) {
    if (!first) {
      first = index;
      firstName = name;
    } else if (!second) {
      second = index;
      secondName = name;
    }
  }
};

// The first names of a header, as a message lists them: at most
// kListedNames, each cut to kListedNameBytes.
struct ListedNames {
  std::string text;
  std::size_t listed = 0;
  std::size_t count = 0;
};

// The columns a header gives, each the first of its names.
struct HeaderColumns {
  std::optional<std::size_t> namedLongitude;  // by --lon-column
  std::optional<std::size_t> namedLatitude;   // by --lat-column
  std::optional<std::size_t> longitude;
  std::optional<std::size_t> latitude;
  std::optional<std::size_t> x;
  std::optional<std::size_t> y;
  std::optional<std::size_t> darwinLongitude;
  std::optional<std::size_t> darwinLatitude;
  WordColumns wordLongitude;
  WordColumns wordLatitude;
  std::optional<std::size_t> geometry;
  std::optional<std::size_t> code;
  std::optional<std::size_t> name;
  std::size_t fields = 0;
  ListedNames names;
  // Whether every field that is not empty reads as a number, and one does;
  // and how many read as numbers with a fraction, as coordinates are
  // written and column names never are. Either way, a first line of data
  // rather than a header.
  bool allNumbers = true;
  bool anyNumber = false;
  std::size_t fractions = 0;
};

// Notes in `columns` what the header field `index`, gathered in `field`,
// names: a coordinate, geometry or class column by the names the form
// knows, or by the names `command` gives; lists its name for a message.
void matchHeaderField(const FieldCapture& field, std::size_t index,
                      const LookupCommandLine& command, HeaderColumns& columns);

// Returns whether the header field `field` names a column the CSV form reads
// a position from: lon, lng, long, longitude, lat, latitude, x, y, wkt or
// geometry, in any case, blanks and quotes around it allowed, or a name whose
// words name one coordinate, such as longitude_deg or decimalLatitude.
bool isPositionColumn(std::string_view field);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_HEADER_HPP_
