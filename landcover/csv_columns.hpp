#ifndef TERRAIN_LANDCOVER_CSV_COLUMNS_HPP_
#define TERRAIN_LANDCOVER_CSV_COLUMNS_HPP_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/command_line.hpp"
#include "landcover/csv_header.hpp"

namespace terrain {

// The columns the CSV form reads a record's position from and writes its
// class to, by their index from 0; kNoColumn for one the records do not
// have, which no field's index reaches.
struct CsvColumns {
  static constexpr std::size_t kNoColumn = SIZE_MAX;

  // Whether the position is a WKT point in `geometry` rather than the two
  // coordinate columns.
  bool wkt = false;
  std::size_t longitude = kNoColumn;
  std::size_t latitude = kNoColumn;
  std::size_t geometry = kNoColumn;
  // The class columns the header already has, filled in place.
  std::size_t code = kNoColumn;
  std::size_t name = kNoColumn;
  // How many fields the header has.
  std::size_t headerFields = 0;
  // The names of the coordinate columns chosen by the words in their
  // names, which may name something else; empty for one chosen otherwise.
  std::string longitudeByWords;
  std::string latitudeByWords;

  // Returns whether the header has a class column of its own to fill.
  bool inPlace() const { return code != kNoColumn || name != kNoColumn; }
};

// The coordinates as messages name them.
inline constexpr std::string_view kLongitudeWord = "longitude";
inline constexpr std::string_view kLatitudeWord = "latitude";

// The columns chosen from a header, or why there are none.
struct CsvColumnChoice {
  std::optional<CsvColumns> columns;
  // Without columns, the lines that say why, each with its line end and
  // without the program's name before it.
  std::vector<std::string> refusal;
};

// Returns the columns to read from `header`, split at `separator`: those
// `command` names, else by exact names, x and y, Darwin Core's, then the
// one name of each axis with a coordinate word; or, with none of the first
// two kinds, a WKT column. Returns a refusal naming what is missing, the two
// columns it cannot choose between, or that the line holds data.
CsvColumnChoice chooseCsvColumns(const HeaderColumns& header,
                                 const LookupCommandLine& command,
                                 char separator);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_COLUMNS_HPP_
