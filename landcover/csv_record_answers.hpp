#ifndef TERRAIN_LANDCOVER_CSV_RECORD_ANSWERS_HPP_
#define TERRAIN_LANDCOVER_CSV_RECORD_ANSWERS_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/csv_columns.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/csv_header.hpp"
#include "landcover/csv_reader.hpp"
#include "landcover/extra_fields.hpp"
#include "landcover/landcover.hpp"
#include "landcover/position_reading.hpp"
#include "landcover/position_text.hpp"
#include "landcover/stream_answers.hpp"
#include "posix/output_buffer.hpp"

namespace terrain {

// The CSV form's answer to any record after the header, the general way:
// one in parts, with quotes left open, short of the header's fields, with
// class columns in place, a WKT point or coordinates not plain decimals.
// Each is written back as it came, the class in its columns, empty for one
// without a position or rejected, the reason then said after it.
class CsvRecordAnswers {
 public:
  // What the form's notes count its records as.
  static constexpr CountedUnit kRecordUnit = {"record", "records"};

  // Answers to `answers` the records of columns `columns` split at
  // `separator`, counting those with more fields than the header in
  // `extraFields`; both stay the caller's.
  CsvRecordAnswers(StreamAnswers& answers, const CsvColumns& columns,
                   char separator, ExtraFields& extraFields);

  // Answers `record`, reading the rest of it from `reader` when it is the
  // first part of one longer than the buffer, and writes it back with its
  // class. Throws what LandCover::valueAt throws.
  void answerRecord(const CsvRecord& record, CsvReader& reader);

  // Says on standard error how many records had no position, when any had.
  void sayMissing();

 private:
  // What a record is answered with.
  struct Answer {
    enum class Kind { kAnswered, kMissing, kRejected };
    Kind kind = Kind::kRejected;
    std::int32_t code = LandCover::kNoValue;
    std::string_view reason;
    // For an answered record, what its position read as, for the warning.
    PositionReading reading;
    // Whether a coordinate not read is a number written with a decimal
    // comma, under a separator with which the form does not read one.
    bool decimalComma = false;
  };

  // Returns the answer of a record rejected for `reason`.
  static Answer rejected(std::string_view reason);

  // Returns the answer of a record without a position.
  static Answer missing();

  // The place of each slot of captures_.
  enum Slot : std::size_t { kLongitude, kLatitude, kGeometry, kSlots };

  // Answers a record that does not fit the buffer, passing its parts on as
  // they come.
  void answerInParts(const CsvRecord& record, CsvReader& reader);

  // Sets `answer` when pieces_, the part of `record` whose first piece is of
  // field `base`, starts its first class field and the position's fields
  // are all read; sets `tooEarly` when they are not.
  void answerBeforeClassField(const CsvRecord& record, std::size_t base,
                              std::optional<Answer>& answer, bool& tooEarly);

  // Adds the pieces of one part to the captures of the fields read.
  void capture(const std::vector<std::string_view>& pieces, std::size_t base);

  // Returns the answer from the captures of a record with `fieldCount`
  // fields read so far; `warnNow` says whether an off-the-globe warning may
  // go out now, before the record.
  Answer decide(const CsvRecord& record, std::size_t fieldCount, bool warnNow);

  // Returns the answer from the captured geometry field.
  Answer decideGeometry(std::uint64_t line, bool warnNow);

  // Returns the answer from the captured coordinate fields.
  Answer decideCoordinates(std::uint64_t line, bool warnNow);

  // Returns the answer from the coordinate texts.
  Answer decideFrom(std::uint64_t line, const PositionText& text, bool warnNow);

  // Writes the pieces of one part, the first of field `base`, replacing the
  // class fields with `answer`'s; `startsFirst` tells whether the first
  // piece starts its field.
  void writePieces(const std::vector<std::string_view>& pieces,
                   std::size_t base, bool startsFirst, const Answer& answer);

  // Writes the class field of column `field` for `answer`.
  void writeClassField(std::size_t field, const Answer& answer);

  // Writes what follows a record's fields: a closing quote for one left
  // open, empty fields up to the header's count (class fields among them
  // filled), and the new class fields.
  void writeEnd(std::size_t fieldCount, bool unclosed, const Answer& answer);

  // Returns whether the record `text` is blank: nothing but blanks and
  // tabs, and no separator among them, which would make it a row of empty
  // fields.
  bool isBlankRecord(std::string_view text) const;

  // Returns whether `field` is a class column the header already has.
  bool isClassColumn(std::size_t field) const {
    return field == columns_.code || field == columns_.name;
  }

  // Notes a record of `fieldCount` fields, its coordinates captured, in
  // extraFields_.
  void noteExtraFields(std::size_t fieldCount);

  // Says once for each axis, when a record was rejected for `reason`, its
  // coordinate not a number, and the column was chosen by the words of its
  // name, which column that was and the option that names another.
  void hintAtColumnByWords(std::string_view reason);

  // Counts `answer` and says, after the record, why it was not answered.
  void account(const CsvRecord& record, std::string_view shown, bool tooLong,
               const Answer& answer);

  StreamAnswers& answers_;
  ExtraFields& extraFields_;
  posix::OutputBuffer& out_;
  CsvColumns columns_;
  // The columns of captures_' slots: the coordinates, or a WKT geometry.
  std::array<std::size_t, kSlots> slotColumns_{};
  char separator_;
  std::string separatorText_;
  // Whether the separator lets a coordinate be written with a decimal comma.
  bool decimalComma_;
  std::array<FieldCapture, kSlots> captures_;
  CsvFieldSplitter splitter_;
  std::vector<std::string_view> pieces_;
  std::uint64_t missing_ = 0;
  bool hintedDecimalComma_ = false;
  std::array<bool, 2> hintedByWords_{};
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_RECORD_ANSWERS_HPP_
