#ifndef TERRAIN_LANDCOVER_CSV_FIELDS_HPP_
#define TERRAIN_LANDCOVER_CSV_FIELDS_HPP_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// The separators a CSV header is looked at for, in the order a tie is
// decided in: comma, semicolon (spreadsheets where the comma is the decimal
// point), TAB and vertical bar.
inline constexpr std::string_view kCsvSeparators = ",;\t|";

// Returns the one of kCsvSeparators that splits `header` into the most
// fields, counting only separators outside double quotes; the comma when
// none splits it.
char chooseCsvSeparator(std::string_view header);

// Splits CSV records into their fields, one part of a record at a time, so
// that a record of any length is split without being held whole.
//
// Fields are separated by the separator; a field that starts with a double
// quote runs to the next lone double quote, "" standing for one, and may
// hold separators, CRs and LFs; whatever follows its closing quote up to the
// next separator is more of the field, and a quote inside a field that did
// not start with one is one of its bytes, as readers of CSV commonly take
// them.
class CsvFieldSplitter {
 public:
  // Splits at `separator`, which is no quote, CR or LF.
  explicit CsvFieldSplitter(char separator) : separator_(separator) {}

  // Starts a record: the next part is its first.
  void startRecord();

  // Puts the pieces of fields that `part`, the next bytes of the record
  // (without its line end), holds into `pieces`, as views into `part` with
  // their quotes: the first belongs to field field(), as it stood before the
  // call, the next ones each to the next field. An empty part of a record
  // just started is one empty field.
  void split(std::string_view part, std::vector<std::string_view>& pieces);

  // Returns the index of the field the record's last part ended in, from 0.
  std::size_t field() const { return field_; }

  // Returns whether the last part ended inside a quoted field.
  bool inQuotes() const { return state_ == State::kQuoted; }

 private:
  enum class State {
    kFieldStart,     // at the start of a field
    kUnquoted,       // inside a field that did not start with a quote
    kQuoted,         // inside quotes
    kQuoteInQuoted,  // after a quote inside quotes: a "" or the closing one
  };

  // Moves on from `i` in `part`, in any state but kUnquoted, and returns
  // where the next byte to look at stands.
  std::size_t step(std::string_view part, std::size_t i);

  char separator_;
  State state_ = State::kFieldStart;
  std::size_t field_ = 0;
};

// Puts the fields of the CSV record `record` (without its line end),
// separated by `separator`, into `fields`, as CsvFieldSplitter splits it
// whole.
void splitCsvFields(std::string_view record, char separator,
                    std::vector<std::string_view>& fields);

// Returns the value of one field as CsvFieldSplitter gives it: without the
// quotes around it and with each "" inside them read as one quote; a field
// that does not start with a quote is its own value.
std::string csvFieldValue(std::string_view field);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_FIELDS_HPP_
