#include "landcover/csv_records.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "landcover/byte_order_mark.hpp"
#include "landcover/column_names.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/csv_header.hpp"
#include "landcover/csv_plain_block.hpp"
#include "landcover/csv_reader.hpp"
#include "landcover/position_text.hpp"
#include "text/counted.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// Why a record is not answered, beside the coordinates' own reasons.
constexpr std::string_view kNoLongitudeField =
    "no field in the longitude column";
constexpr std::string_view kNoLatitudeField = "no field in the latitude column";
constexpr std::string_view kNoGeometryField = "no field in the geometry column";
constexpr std::string_view kNotAPoint = "the geometry is not a POINT (lon lat)";
constexpr std::string_view kUnclosedQuote = "a quoted field is not closed";
constexpr std::string_view kFilledTooEarly =
    "its landcover_code or landcover_name field stands before its position, "
    "in a record too long to hold";

// What a header without the columns gets, naming the separator it was split
// at and the options that set the columns and the separator.
constexpr std::string_view kNoLongitudeColumn =
    "no longitude column in the header split at %s (lon, lng, long, "
    "longitude or x, or a wkt or geometry column of points): name it with "
    "--lon-column, or the separator with --delimiter\n";
constexpr std::string_view kNoLatitudeColumn =
    "no latitude column in the header split at %s (lat, latitude or y): "
    "name it with --lat-column, or the separator with --delimiter\n";
constexpr std::string_view kNoNamedColumn =
    "no column %s in the header split at %s: the separator is set with "
    "--delimiter\n";
constexpr std::string_view kTwoColumns =
    "two columns may hold the %s, %s and %s: name the one to read with %s\n";
constexpr std::string_view kLongitudeWord = "longitude";
constexpr std::string_view kLatitudeWord = "latitude";
constexpr std::string_view kLonColumnOption = "--lon-column";
constexpr std::string_view kLatColumnOption = "--lat-column";
constexpr std::string_view kHeaderColumns = "the header's columns: %s\n";
constexpr std::string_view kMoreColumns = ", and %s more";
constexpr std::string_view kNoHeaderLine =
    "the first line holds numbers, not column names: the input has no "
    "header; add one as its first line, such as lon%slat, naming each "
    "column\n";
constexpr std::string_view kDecimalCommaHint =
    "a coordinate is written with a decimal comma, which is read as one only "
    "with ';' or TAB as the separator: save the file with ';' between the "
    "fields, or name its separator with --delimiter\n";
constexpr std::string_view kNoHeader =
    "no CSV header: the input is empty or holds only blank lines\n";
constexpr std::string_view kUtf16Input =
    "the input is UTF-16 text, as Excel's \"Unicode Text\" saves it: save it "
    "as \"CSV UTF-8\", or convert it with iconv -f UTF-16 -t UTF-8\n";
// The byte order marks of UTF-16 text, little- and big-endian.
constexpr std::string_view kUtf16ByteOrderMarks[] = {"\xff\xfe", "\xfe\xff"};
constexpr std::string_view kMissingCount =
    "%s without a position, given empty class fields\n";
constexpr CountedUnit kRecordUnit = {"record", "records"};
constexpr std::string_view kTabName = "tab";
constexpr std::string_view kQuotedSeparator = "'%s'";

// Separators with which a coordinate may be written with a decimal comma.
constexpr std::string_view kDecimalCommaSeparators = ";\t";

constexpr char kQuote = '"';

// Returns how a message names `separator`: tab, or the byte in quotes.
std::string separatorName(char separator) {
  if (separator == '\t') return std::string(kTabName);
  return fill(kQuotedSeparator, {displayWord(std::string_view(&separator, 1))});
}

// Returns whether `text` starts with one of `starts`.
template <std::size_t kStarts>
bool startsWithAny(std::string_view text,
                   const std::string_view (&starts)[kStarts]) {
  return std::any_of(std::begin(starts), std::end(starts),
                     [text](std::string_view start) {
                       return text.substr(0, start.size()) == start;
                     });
}

// What a record is answered with.
struct Answer {
  enum class Kind { kAnswered, kMissing, kRejected };
  Kind kind = Kind::kRejected;
  std::int32_t code = LandCover::kNoValue;
  std::string_view reason;
  // For an answered record, what its position read as, for the warning.
  PositionReading reading;
  // Whether a coordinate not read is a number written with a decimal comma,
  // under a separator with which the form does not read one.
  bool decimalComma = false;
};

Answer rejected(std::string_view reason) {
  Answer answer;
  answer.reason = reason;
  return answer;
}

Answer missing() {
  Answer answer;
  answer.kind = Answer::Kind::kMissing;
  return answer;
}

// The CSV form's run over one input.
class CsvForm {
 public:
  CsvForm(StreamAnswers& answers, const LookupCommandLine& command, int fd)
      : answers_(answers),
        out_(answers.out()),
        command_(command),
        reader_(fd, posix::StreamBuffer::kDefaultCapacity,
                [this] { return answers_.beforeWait(); }) {}

  // Runs the form to the end of the input. Returns whether every record
  // was answered or had no position; sets `readError` as lookUpCsvRecords
  // does.
  bool run(int& readError);

 private:
  // The place of each slot of captures_.
  enum Slot : std::size_t { kLongitude, kLatitude, kGeometry, kSlots };

  // Reads the header, leading blank lines and a byte order mark before it,
  // and writes it back with the new columns' names. Returns false when
  // there is none or it lacks the columns, having said so.
  bool readHeader();

  // Returns the first record that is not blank, or nothing; adds a byte
  // order mark and the blank records before it to `before`.
  std::optional<CsvRecord> findHeader(std::string& before);

  // Splits the records after the header, and the header, at `separator`.
  void setSeparator(char separator);

  // Returns the columns the header `header` holds, passing it on as it is
  // read, `before` first, when it comes in parts.
  HeaderColumns readHeaderColumns(const CsvRecord& header,
                                  const std::string& before);

  // Decides the columns from what the header holds; returns false after
  // saying which is missing, or which two columns it cannot choose between.
  bool chooseColumns(const HeaderColumns& header);

  // Returns whether the header has the columns the command line names;
  // says which it lacks when not.
  bool namedColumnsFound(const HeaderColumns& header) const;

  // A coordinate as a message names it, and its option.
  struct Coordinate {
    std::string_view name;
    std::string_view option;
  };

  // Sets `column`, unset, to Darwin Core's column or else the one column
  // whose words name the coordinate. Returns false, having said so, when
  // two columns' words name it.
  bool chooseByOtherNames(std::optional<std::size_t>& column,
                          const std::optional<std::size_t>& darwinCore,
                          const WordColumns& words,
                          const Coordinate& coordinate) const;

  // Says which coordinate column the header lacks (the latitude when it
  // has the longitude) and lists its columns; or, when it looks like a line
  // of data, that the input has no header.
  void sayWhatTheHeaderLacks(const HeaderColumns& header,
                             bool hasLongitude) const;

  // Returns the next record: one the buffer holds, or else, the records of
  // `block` written first, the next one read, which may wait. Returns
  // nothing at the end of the input or when they could not be written.
  std::optional<CsvRecord> nextRecord(std::optional<CsvPlainBlock>& block);

  // Answers one record after the header, written back with its class.
  void answerRecord(const CsvRecord& record);

  // Answers a record that does not fit the buffer, passing its parts on as
  // they come.
  void answerRecordInParts(const CsvRecord& record);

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
  bool isBlankRecord(std::string_view text) const {
    return isBlankLine(text) && text.find(separator_) == std::string_view::npos;
  }

  // Returns whether `field` is a class column the header already has.
  bool isClassColumn(std::size_t field) const {
    return field == code_ || field == name_;
  }

  // Counts `answer` and says, after the record, why it was not answered.
  void account(const CsvRecord& record, std::string_view shown, bool tooLong,
               const Answer& answer);

  StreamAnswers& answers_;
  posix::OutputBuffer& out_;
  const LookupCommandLine& command_;
  CsvReader reader_;
  char separator_ = ',';
  std::string separatorText_ = ",";
  bool decimalComma_ = false;
  // The columns read: the coordinates, or a WKT geometry.
  bool wkt_ = false;
  std::array<std::size_t, kSlots> columns_{};
  std::array<FieldCapture, kSlots> captures_;
  // The class columns already in the header, or past any field.
  std::size_t code_ = SIZE_MAX;
  std::size_t name_ = SIZE_MAX;
  bool inPlace_ = false;
  std::size_t headerFields_ = 0;
  CsvFieldSplitter splitter_{','};
  std::vector<std::string_view> pieces_;
  std::uint64_t missing_ = 0;
  bool hintedDecimalComma_ = false;
};

std::optional<CsvRecord> CsvForm::findHeader(std::string& before) {
  std::optional<CsvRecord> header;
  bool first = true;
  while ((header = reader_.next())) {
    if (first && dropByteOrderMark(header->text)) {
      // Written back, so that a spreadsheet reads the output as UTF-8 too.
      before.append(kByteOrderMark);
    }
    first = false;
    if (!header->whole || !isBlankLine(header->text)) break;
    before.append(header->text).append(header->lineEnd);
    if (before.size() > posix::OutputBuffer::kCapacity) {
      out_.append(before);
      before.clear();
    }
  }
  return header;
}

void CsvForm::setSeparator(char separator) {
  separator_ = separator;
  separatorText_.assign(1, separator_);
  decimalComma_ =
      kDecimalCommaSeparators.find(separator_) != std::string_view::npos;
  reader_.setSeparator(separator_);
  splitter_ = CsvFieldSplitter(separator_);
}

HeaderColumns CsvForm::readHeaderColumns(const CsvRecord& header,
                                         const std::string& before) {
  HeaderColumns columns;
  FieldCapture field;
  std::size_t index = 0;
  splitter_.startRecord();
  const bool whole = header.whole;
  // A header in parts is passed on as it comes.
  if (!whole) out_.append(before);
  std::optional<std::string_view> part = header.text;
  for (; part; part = whole ? std::nullopt : reader_.nextPart()) {
    const std::size_t base = splitter_.field();
    splitter_.split(*part, pieces_);
    for (std::size_t j = 0; j < pieces_.size(); ++j) {
      if (j > 0) {
        matchHeaderField(field, index, command_, columns);
        field.clear();
        index = base + j;
      }
      field.add(pieces_[j]);
    }
    if (!whole) out_.append(*part);
  }
  matchHeaderField(field, index, command_, columns);
  columns.fields = splitter_.field() + 1;
  return columns;
}

bool CsvForm::readHeader() {
  // Held until the header is known to have the columns, so that a header
  // without them leaves standard output empty.
  std::string before;
  const std::optional<CsvRecord> header = findHeader(before);
  setSeparator(command_.delimiter.value_or(
      header ? chooseCsvSeparator(header->text) : ','));
  if (!header) {
    // A read that failed is said by the caller, with its reason; an input
    // with no header has no columns to speak of.
    if (reader_.error() == 0) {
      ConsoleStreams& console = answers_.console();
      console.printError(console.named(kNoHeader));
    }
    return false;
  }
  // Read as bytes, UTF-16 text has a NUL beside each character, and no
  // column name matches: the way to UTF-8 is more use than a missing column.
  if (startsWithAny(header->text, kUtf16ByteOrderMarks)) {
    ConsoleStreams& console = answers_.console();
    console.printError(console.named(kUtf16Input));
    return false;
  }
  const HeaderColumns columns = readHeaderColumns(*header, before);
  if (!chooseColumns(columns)) return false;
  if (header->whole) {
    out_.append(before);
    out_.append(header->text);
  }
  if (!columns.code) {
    out_.append(separatorText_);
    out_.append(kCodeColumn);
  }
  if (!columns.name) {
    out_.append(separatorText_);
    out_.append(kNameColumn);
  }
  out_.append(header->whole ? header->lineEnd : reader_.lineEnd());
  return true;
}

bool CsvForm::namedColumnsFound(const HeaderColumns& header) const {
  const std::string split = separatorName(separator_);
  ConsoleStreams& console = answers_.console();
  for (const auto& [name, column] :
       {std::pair(command_.longitudeColumn, header.namedLongitude),
        std::pair(command_.latitudeColumn, header.namedLatitude)}) {
    if (name && !column) {
      console.printError(
          console.named(fill(kNoNamedColumn, {displayWord(*name), split})));
      return false;
    }
  }
  return true;
}

bool CsvForm::chooseByOtherNames(std::optional<std::size_t>& column,
                                 const std::optional<std::size_t>& darwinCore,
                                 const WordColumns& words,
                                 const Coordinate& coordinate) const {
  if (column) return true;
  column = darwinCore ? darwinCore : words.first;
  if (darwinCore || !words.second) return true;
  ConsoleStreams& console = answers_.console();
  console.printError(console.named(
      fill(kTwoColumns, {coordinate.name, displayWord(words.firstName),
                         displayWord(words.secondName), coordinate.option})));
  return false;
}

bool CsvForm::chooseColumns(const HeaderColumns& header) {
  if (!namedColumnsFound(header)) return false;
  std::optional<std::size_t> longitude = command_.longitudeColumn
                                             ? header.namedLongitude
                                         : header.longitude ? header.longitude
                                                            : header.x;
  std::optional<std::size_t> latitude = command_.latitudeColumn
                                            ? header.namedLatitude
                                        : header.latitude ? header.latitude
                                                          : header.y;
  if (!longitude && !latitude && header.geometry) {
    wkt_ = true;
    columns_[kGeometry] = *header.geometry;
    // No coordinate column: these never match a field.
    columns_[kLongitude] = columns_[kLatitude] = SIZE_MAX;
  } else {
    // Then Darwin Core's names, and then names with one coordinate word,
    // which two columns may share.
    if (!chooseByOtherNames(longitude, header.darwinLongitude,
                            header.wordLongitude,
                            {kLongitudeWord, kLonColumnOption}) ||
        !chooseByOtherNames(latitude, header.darwinLatitude,
                            header.wordLatitude,
                            {kLatitudeWord, kLatColumnOption})) {
      return false;
    }
    if (!longitude || !latitude) {
      sayWhatTheHeaderLacks(header, longitude.has_value());
      return false;
    }
    columns_[kLongitude] = *longitude;
    columns_[kLatitude] = *latitude;
    columns_[kGeometry] = SIZE_MAX;
  }
  code_ = header.code.value_or(SIZE_MAX);
  name_ = header.name.value_or(SIZE_MAX);
  inPlace_ = header.code || header.name;
  headerFields_ = header.fields;
  return true;
}

void CsvForm::sayWhatTheHeaderLacks(const HeaderColumns& header,
                                    bool hasLongitude) const {
  ConsoleStreams& console = answers_.console();
  // No column of a line of numbers could be named with an option.
  if (header.allNumbers && header.anyNumber) {
    console.printError(console.named(fill(kNoHeaderLine, {separatorText_})));
    return;
  }
  console.printError(
      console.named(fill(hasLongitude ? kNoLatitudeColumn : kNoLongitudeColumn,
                         {separatorName(separator_)})));
  std::string listed = header.names.text;
  if (header.names.count > header.names.listed) {
    listed +=
        fill(kMoreColumns, {codeText(static_cast<std::int64_t>(
                               header.names.count - header.names.listed))});
  }
  console.printError(console.named(fill(kHeaderColumns, {listed})));
}

void CsvForm::capture(const std::vector<std::string_view>& pieces,
                      std::size_t base) {
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const std::size_t column = columns_[slot];
    if (column >= base && column - base < pieces.size()) {
      captures_[slot].add(pieces[column - base]);
    }
  }
}

Answer CsvForm::decideFrom(std::uint64_t line, const PositionText& text,
                           bool warnNow) {
  Answer answer;
  answer.reading = readPosition(text);
  if (!answer.reading.isNumber()) {
    return rejected(StreamAnswers::reasonFor(answer.reading.outcome));
  }
  answer.kind = Answer::Kind::kAnswered;
  answer.code = warnNow ? answers_.lookUp(line, answer.reading)
                        : answers_.valueAt(answer.reading);
  return answer;
}

Answer CsvForm::decideGeometry(std::uint64_t line, bool warnNow) {
  const FieldCapture& geometry = captures_[kGeometry];
  if (geometry.tooLong) return rejected(kNotAPoint);
  const std::string value = csvFieldValue(geometry.text);
  const WktPoint point = readWktPoint(value);
  if (point.kind == WktPoint::Kind::kEmpty) return missing();
  if (point.kind == WktPoint::Kind::kNotAPoint) return rejected(kNotAPoint);
  return decideFrom(line, point.position, warnNow);
}

Answer CsvForm::decideCoordinates(std::uint64_t line, bool warnNow) {
  const auto reason = [](Slot slot) {
    return StreamAnswers::reasonFor(
        slot == kLongitude ? PositionReading::Outcome::kLongitudeNotANumber
                           : PositionReading::Outcome::kLatitudeNotANumber);
  };
  std::array<std::string, 2> values;
  for (const Slot slot : {kLongitude, kLatitude}) {
    if (captures_[slot].tooLong) return rejected(reason(slot));
    values[slot] = csvFieldValue(captures_[slot].text);
    if (decimalComma_) values[slot] = withDecimalPoint(values[slot]);
  }
  if (isMissingValue(values[kLongitude]) || isMissingValue(values[kLatitude])) {
    // Text that is no number is still an error beside a missing one.
    for (const Slot slot : {kLongitude, kLatitude}) {
      if (!isMissingValue(values[slot]) && !parseCoordinate(values[slot])) {
        return rejected(reason(slot));
      }
    }
    return missing();
  }
  Answer answer =
      decideFrom(line, {values[kLongitude], values[kLatitude]}, warnNow);
  if (answer.kind == Answer::Kind::kRejected && !decimalComma_) {
    answer.decimalComma =
        std::any_of(values.begin(), values.end(), [](const std::string& value) {
          return !parseCoordinate(value) &&
                 parseCoordinate(withDecimalPoint(value));
        });
  }
  return answer;
}

Answer CsvForm::decide(const CsvRecord& record, std::size_t fieldCount,
                       bool warnNow) {
  if (wkt_) {
    if (fieldCount <= columns_[kGeometry]) return rejected(kNoGeometryField);
    return decideGeometry(record.line, warnNow);
  }
  if (fieldCount <= columns_[kLongitude]) return rejected(kNoLongitudeField);
  if (fieldCount <= columns_[kLatitude]) return rejected(kNoLatitudeField);
  return decideCoordinates(record.line, warnNow);
}

void CsvForm::writeClassField(std::size_t field, const Answer& answer) {
  if (answer.kind != Answer::Kind::kAnswered) return;
  if (field == code_) {
    appendCode(out_, answer.code);
  } else {
    out_.append(LandCover::legendName(answer.code));
  }
}

void CsvForm::writePieces(const std::vector<std::string_view>& pieces,
                          std::size_t base, bool startsFirst,
                          const Answer& answer) {
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    const std::size_t field = base + j;
    const bool starts = j > 0 || startsFirst;
    if (starts && field > 0) out_.append(separatorText_);
    if (isClassColumn(field)) {
      if (starts) writeClassField(field, answer);
      continue;
    }
    out_.append(pieces[j]);
  }
}

void CsvForm::writeEnd(std::size_t fieldCount, bool unclosed,
                       const Answer& answer) {
  // Closed, the open field ends before what is added: readers of CSV would
  // otherwise read the new fields, and the rest of the output, as its text.
  if (unclosed) out_.append(std::string_view(&kQuote, 1));
  // A record with fewer fields than the header gets empty ones, so that the
  // class stands under its names, where readers of CSV (which give a short
  // record's missing fields as empty) look for it.
  for (std::size_t field = fieldCount; field < headerFields_; ++field) {
    out_.append(separatorText_);
    if (isClassColumn(field)) writeClassField(field, answer);
  }
  if (code_ == SIZE_MAX) {
    out_.append(separatorText_);
    if (answer.kind == Answer::Kind::kAnswered) appendCode(out_, answer.code);
  }
  if (name_ == SIZE_MAX) {
    out_.append(separatorText_);
    if (answer.kind == Answer::Kind::kAnswered) {
      out_.append(LandCover::legendName(answer.code));
    }
  }
}

void CsvForm::account(const CsvRecord& record, std::string_view shown,
                      bool tooLong, const Answer& answer) {
  if (answer.kind == Answer::Kind::kMissing) ++missing_;
  if (answer.kind == Answer::Kind::kRejected) {
    answers_.reject({record.line, answer.reason, shown, tooLong});
    // Said once: every record of such a file has its decimal commas.
    if (answer.decimalComma && !hintedDecimalComma_) {
      hintedDecimalComma_ = true;
      ConsoleStreams& console = answers_.console();
      console.printError(console.named(kDecimalCommaHint));
    }
  }
}

void CsvForm::answerRecord(const CsvRecord& record) {
  if (!record.whole) {
    answerRecordInParts(record);
    return;
  }
  if (isBlankRecord(record.text)) {
    out_.append(record.text);
    out_.append(record.lineEnd);
    return;
  }
  for (FieldCapture& c : captures_) c.clear();
  splitter_.startRecord();
  splitter_.split(record.text, pieces_);
  capture(pieces_, 0);
  // A warning goes out before the record, never inside it.
  const Answer answer = record.unclosedQuote
                            ? rejected(kUnclosedQuote)
                            : decide(record, pieces_.size(), true);
  // Still written, with the class fields empty, when not answered: the
  // output keeps the input's rows, one for one.
  if (inPlace_) {
    writePieces(pieces_, 0, true, answer);
  } else {
    out_.append(record.text);
  }
  writeEnd(pieces_.size(), record.unclosedQuote, answer);
  out_.append(record.lineEnd);
  account(record, record.text, false, answer);
}

void CsvForm::answerBeforeClassField(const CsvRecord& record, std::size_t base,
                                     std::optional<Answer>& answer,
                                     bool& tooEarly) {
  const std::size_t classField = std::min(code_, name_);
  if (classField < base || classField - base >= pieces_.size()) return;
  // A class field can be filled once the position's fields are all read,
  // when it stands after them.
  const std::size_t last =
      wkt_ ? columns_[kGeometry]
           : std::max(columns_[kLongitude], columns_[kLatitude]);
  if (last < classField) {
    answer = decide(record, classField, false);
  } else {
    tooEarly = true;
  }
}

void CsvForm::answerRecordInParts(const CsvRecord& record) {
  // Reading the rest of the record moves its start, so its excerpt is
  // taken first.
  const std::string excerpt(
      record.text.substr(0, StreamAnswers::kExcerptBytes));
  for (FieldCapture& c : captures_) c.clear();
  splitter_.startRecord();
  std::optional<Answer> answer;
  bool tooEarly = false;
  const Answer unanswered = rejected(kFilledTooEarly);
  bool firstPart = true;
  std::optional<std::string_view> part = record.text;
  for (; part; part = reader_.nextPart(), firstPart = false) {
    const std::size_t base = splitter_.field();
    splitter_.split(*part, pieces_);
    capture(pieces_, base);
    if (!answer && !tooEarly && inPlace_) {
      answerBeforeClassField(record, base, answer, tooEarly);
    }
    writePieces(pieces_, base, firstPart, answer ? *answer : unanswered);
  }
  const std::size_t fieldCount = splitter_.field() + 1;
  const bool unclosed = reader_.unclosedQuote();
  Answer settled = tooEarly   ? unanswered
                   : unclosed ? rejected(kUnclosedQuote)
                   : answer   ? *answer
                              : decide(record, fieldCount, false);
  writeEnd(fieldCount, unclosed, settled);
  out_.append(reader_.lineEnd());
  // The record was written as it came, so what is said of it follows it.
  if (settled.kind == Answer::Kind::kAnswered) {
    answers_.warn(record.line, settled.reading);
  }
  account(record, excerpt, true, settled);
}

std::optional<CsvRecord> CsvForm::nextRecord(
    std::optional<CsvPlainBlock>& block) {
  if (std::optional<CsvRecord> record = reader_.buffered()) return record;
  // The next read may wait, or move the bytes the block's records are.
  if (block && !block->flush()) return std::nullopt;
  return reader_.next();
}

bool CsvForm::run(int& readError) {
  if (!readHeader()) {
    readError = reader_.error();
    return false;
  }
  // Records written plainly (nearly all) are answered a block at a time:
  // those already read, whose cells' loads then overlap.
  std::optional<CsvPlainBlock> block;
  if (!wkt_ && !inPlace_) {
    block.emplace(answers_, CsvPlainBlock::Layout{
                                columns_[kLongitude], columns_[kLatitude],
                                headerFields_, separatorText_});
  }
  while (const std::optional<CsvRecord> record = nextRecord(block)) {
    if (block && !record->restOfLineEnd && block->add(*record)) {
      if (out_.failed()) break;
      continue;
    }
    // What follows is written after the records before it.
    if (block && !block->flush()) break;
    // The LF of the CR LF that ended the record before, which is answered.
    if (record->restOfLineEnd) {
      out_.append(record->lineEnd);
      continue;
    }
    answerRecord(*record);
    if (out_.failed()) break;
  }
  readError = reader_.error();
  if (readError != 0) return false;
  if (missing_ > 0) {
    ConsoleStreams& console = answers_.console();
    console.printError(console.named(
        fill(kMissingCount,
             {counted(missing_, kRecordUnit.one, kRecordUnit.many)})));
  }
  return answers_.finish(kRecordUnit);
}

}  // namespace

bool lookUpCsvRecords(StreamAnswers& answers, const LookupCommandLine& command,
                      int fd, int& readError) {
  CsvForm form(answers, command, fd);
  return form.run(readError);
}

}  // namespace terrain
