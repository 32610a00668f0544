#ifndef TERRAIN_LANDCOVER_EXTRA_FIELDS_HPP_
#define TERRAIN_LANDCOVER_EXTRA_FIELDS_HPP_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console_streams.hpp"
#include "landcover/csv_columns.hpp"
#include "landcover/position_text.hpp"
#include "landcover/stream_answers.hpp"

namespace terrain {

// The CSV records that hold more fields than the header, counted for one
// line said of them after the last record. An unquoted field with the
// separator in it splits in two and moves every field after it: most
// often a coordinate written with a decimal comma in a comma-separated
// file, whose halves then read as two whole numbers in the wrong columns.
class ExtraFields {
 public:
  // Counts the records of a header of `columns`, split at `separator`.
  ExtraFields(const CsvColumns& columns, char separator);

  // Counts a record of `fields` fields when the header has fewer, and notes
  // whether it has two more or over and its coordinate fields, their text
  // as it came, are both whole numbers, as the halves of split coordinates
  // are. Inline: nearly every record has the header's fields, and costs
  // one comparison.
  void note(std::size_t fields, const PositionText& coordinates) {
    if (fields > headerFields_) noteLonger(fields, coordinates);
  }

  // Says on `console`'s standard error how many records, counted in
  // `unit`, had more fields than the header, when any had, and, unless the
  // class stands in the header's own columns, that their class follows the
  // extra fields; adds a hint at a decimal comma when the separator is a
  // comma and one of them looked split at one.
  void say(ConsoleStreams& console, const CountedUnit& unit) const;

 private:
  // Counts and looks into a record with more fields than the header.
  void noteLonger(std::size_t fields, const PositionText& coordinates);

  std::size_t headerFields_;
  bool classInPlace_;
  char separator_;
  std::uint64_t records_ = 0;
  bool wholeNumbers_ = false;
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_EXTRA_FIELDS_HPP_
