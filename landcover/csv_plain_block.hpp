#ifndef TERRAIN_LANDCOVER_CSV_PLAIN_BLOCK_HPP_
#define TERRAIN_LANDCOVER_CSV_PLAIN_BLOCK_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "landcover/answer_ends.hpp"
#include "landcover/csv_reader.hpp"
#include "landcover/extra_fields.hpp"
#include "landcover/landcover.hpp"
#include "landcover/stream_answers.hpp"

namespace terrain {

// The CSV form's answer to nearly every record, a block at a time: a whole
// record, with at least the header's fields, whose coordinate fields are
// plain decimals on the globe (readPlainCoordinates), written back as it
// came with its code and name added at its end. The block's cells are
// loaded together, so that their misses overlap, and its records written
// in input order. Every other record is the form's general path, after the
// block before it is written.
class CsvPlainBlock {
 public:
  // Enough records that the loads of their cells overlap, few enough that
  // the cells stay in the processor's cache until written.
  static constexpr std::size_t kRecords = 64;

  // Where the block finds a record's position and how it writes the class.
  struct Layout {
    std::size_t longitudeColumn;
    std::size_t latitudeColumn;
    std::size_t headerFields;
    std::string_view separator;
  };

  // Answers to `answers` and counts the records with more fields than the
  // header in `extraFields`, both of which stay the caller's.
  CsvPlainBlock(StreamAnswers& answers, const Layout& layout,
                ExtraFields& extraFields);

  // Adds `record` and returns true when it is a record the block answers,
  // writing the records held first when the block is full; returns false,
  // adding nothing, for any other record. Throws what flush() throws.
  bool add(const CsvRecord& record);

  // Writes the records held with their class, in order, and empties the
  // block. Returns false when the output could not be written. Throws what
  // LandCover::cellAt throws, after writing the records before that cell's.
  bool flush();

 private:
  struct Pending {
    std::string_view text;
    std::string_view lineEnd;
  };

  StreamAnswers& answers_;
  Layout layout_;
  ExtraFields& extraFields_;
  // What each code adds to its record: the separator, the code, the
  // separator and the name.
  AnswerEnds ends_;
  std::array<Pending, kRecords> records_{};
  std::array<LandCover::Cell, kRecords> cells_{};
  std::array<std::int32_t, kRecords> values_{};
  std::size_t count_ = 0;
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_PLAIN_BLOCK_HPP_
