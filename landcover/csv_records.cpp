#include "landcover/csv_records.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/byte_order_mark.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/csv_reader.hpp"
#include "landcover/position_text.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// Why a record is not answered, beside the coordinates' own reasons.
constexpr std::string_view kRecordTooLong = "too long to be a position";
constexpr std::string_view kNoLongitudeField =
    "no field in the longitude column";
constexpr std::string_view kNoLatitudeField = "no field in the latitude column";
constexpr std::string_view kUnclosedQuote = "a quoted field is not closed";

// What a header without the columns gets.
constexpr std::string_view kNoLongitudeColumn =
    "no longitude column in the header (lon, lng, long, longitude or x)\n";
constexpr std::string_view kNoLatitudeColumn =
    "no latitude column in the header (lat, latitude or y)\n";
constexpr std::string_view kNoNamedColumn = "no column %s in the header\n";

// The header names a column is found by when none is given, trimmed and in
// lower case.
constexpr std::string_view kLongitudeNames[] = {"lon", "lng", "long",
                                                "longitude", "x"};
constexpr std::string_view kLatitudeNames[] = {"lat", "latitude", "y"};
constexpr std::string_view kHeaderBlanks = " \t";

// The two fields the form adds: their names on the header, nothing on a
// record that is not answered.
constexpr std::string_view kHeaderFields = ",landcover_code,landcover_name";
constexpr std::string_view kEmptyFields = ",,";
constexpr std::string_view kSeparator = ",";

// A record that may hold a position is a few dozen bytes; the limit keeps
// every one whole in the input buffer.
constexpr std::size_t kMaxRecordBytes = 1024;

// Returns a header field's name as columns are matched by: its value,
// without blanks around it, in lower case.
std::string columnName(std::string_view field) {
  std::string name = csvFieldValue(field);
  const std::size_t start = name.find_first_not_of(kHeaderBlanks);
  if (start == std::string::npos) return {};
  name = name.substr(start, name.find_last_not_of(kHeaderBlanks) - start + 1);
  for (char& c : name) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// The places of the coordinates in a record.
struct Columns {
  std::size_t longitude;
  std::size_t latitude;
};

// Returns the index of the first of `header`'s fields named `wanted`, if
// given, or else one of `names`.
template <std::size_t kNames>
std::optional<std::size_t> findColumn(
    const std::vector<std::string_view>& header,
    const std::optional<std::string>& wanted,
    const std::string_view (&names)[kNames]) {
  const std::string given = wanted ? columnName(*wanted) : std::string();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = columnName(header[i]);
    if (wanted) {
      if (name == given) return i;
    } else if (std::find(std::begin(names), std::end(names), name) !=
               std::end(names)) {
      return i;
    }
  }
  return std::nullopt;
}

// Returns the index of the column that findColumn finds, or nothing after
// saying on standard error that there is none: `missing` when no name was
// given.
template <std::size_t kNames>
std::optional<std::size_t> findColumnOrSay(
    const std::vector<std::string_view>& header,
    const std::optional<std::string>& wanted,
    const std::string_view (&names)[kNames], std::string_view missing,
    ConsoleStreams& console) {
  const std::optional<std::size_t> column = findColumn(header, wanted, names);
  if (!column) {
    console.printError(
        console.named(wanted ? fill(kNoNamedColumn, {displayWord(*wanted)})
                             : std::string(missing)));
  }
  return column;
}

// Returns the coordinates' columns in `header`, or nothing after saying on
// standard error which is missing.
std::optional<Columns> findColumns(const std::vector<std::string_view>& header,
                                   const LookupCommandLine& command,
                                   ConsoleStreams& console) {
  const std::optional<std::size_t> longitude =
      findColumnOrSay(header, command.longitudeColumn, kLongitudeNames,
                      kNoLongitudeColumn, console);
  if (!longitude) return std::nullopt;
  const std::optional<std::size_t> latitude =
      findColumnOrSay(header, command.latitudeColumn, kLatitudeNames,
                      kNoLatitudeColumn, console);
  if (!latitude) return std::nullopt;
  return Columns{*longitude, *latitude};
}

// The coordinates of a record, as written and as read.
struct Position {
  std::string longitudeText;
  std::string latitudeText;
  PositionReading reading;
};

// Reads the coordinates of `record` in `columns` into `position`, with
// `fields` to split it in (left empty when it is not split). Returns why the
// record cannot be answered, or nothing when it can.
std::string_view readRecordPosition(const CsvRecord& record,
                                    const Columns& columns,
                                    std::vector<std::string_view>& fields,
                                    Position& position) {
  fields.clear();
  if (record.tooLong) return kRecordTooLong;
  if (record.unclosedQuote) return kUnclosedQuote;
  splitCsvFields(record.text, fields);
  if (fields.size() <= columns.longitude) return kNoLongitudeField;
  if (fields.size() <= columns.latitude) return kNoLatitudeField;
  position.longitudeText = csvFieldValue(fields[columns.longitude]);
  position.latitudeText = csvFieldValue(fields[columns.latitude]);
  position.reading =
      readPosition({position.longitudeText, position.latitudeText});
  if (!position.reading.isNumber()) {
    return StreamAnswers::reasonFor(position.reading.outcome);
  }
  return {};
}

// Adds `count` empty fields to `out`: a record with fewer fields than the
// header gets them before the two new ones, so that those stand under their
// names, where readers of CSV (which give a short record's missing fields as
// empty) look for them.
void appendEmptyFields(posix::OutputBuffer& out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.append(kSeparator);
}

// Writes `record` back, all of it, with `missingFields` empty fields and the
// two new fields empty, and says why on standard error. Returns false when
// the output could not be written.
bool writeUnanswered(CsvReader& reader, StreamAnswers& answers,
                     const CsvRecord& record, std::size_t missingFields,
                     std::string_view reason) {
  posix::OutputBuffer& out = answers.out();
  // Reading the rest of a record too long moves its start, so its excerpt
  // is taken first.
  const std::string excerpt(
      record.text.substr(0, record.tooLong ? StreamAnswers::kExcerptBytes : 0));
  out.append(record.text);
  while (const std::optional<std::string_view> part = reader.nextPart()) {
    out.append(*part);
  }
  appendEmptyFields(out, missingFields);
  out.append(kEmptyFields);
  out.append(reader.lineEnd());
  return answers.reject(
      {record.line, reason,
       record.tooLong ? std::string_view(excerpt) : record.text,
       record.tooLong});
}

}  // namespace

bool lookUpCsvRecords(StreamAnswers& answers, const LookupCommandLine& command,
                      int& readError) {
  posix::OutputBuffer& out = answers.out();
  ConsoleStreams& console = answers.console();
  CsvReader reader(STDIN_FILENO, {kMaxRecordBytes},
                   [&out] { return out.flush(); });
  std::vector<std::string_view> fields;
  std::optional<Columns> columns;
  std::size_t headerFields = 0;
  bool allAnswered = true;
  Position position;
  while (std::optional<CsvRecord> record = reader.next()) {
    if (!columns) {
      dropByteOrderMark(record->text);
      fields.clear();
      if (!record->tooLong) splitCsvFields(record->text, fields);
      columns = findColumns(fields, command, console);
      if (!columns) return false;
      headerFields = fields.size();
      out.append(record->text);
      out.append(kHeaderFields);
      out.append(record->lineEnd);
      continue;
    }
    if (!record->tooLong && isBlankLine(record->text)) {
      out.append(record->text);
      out.append(record->lineEnd);
      continue;
    }
    // Still written, with the new fields empty: the output keeps the
    // input's rows, one for one.
    const std::string_view reason =
        readRecordPosition(*record, *columns, fields, position);
    // A record that was not split, too long or open at the end, is passed
    // on as it is.
    const std::size_t missingFields =
        fields.empty() || fields.size() >= headerFields
            ? 0
            : headerFields - fields.size();
    if (!reason.empty()) {
      allAnswered = false;
      if (!writeUnanswered(reader, answers, *record, missingFields, reason)) {
        break;
      }
      continue;
    }
    // A warning goes out before the record, never inside it.
    const std::int32_t value = answers.lookUp(record->line, position.reading);
    out.append(record->text);
    appendEmptyFields(out, missingFields);
    out.append(kSeparator);
    appendCode(out, value);
    out.append(kSeparator);
    out.append(LandCover::legendName(value));
    out.append(record->lineEnd);
    if (out.failed()) break;
  }
  readError = reader.error();
  if (readError != 0) return false;
  // Not even a header.
  if (!columns) return findColumns({}, command, console).has_value();
  return allAnswered;
}

}  // namespace terrain
