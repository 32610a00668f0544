/*
 * Writes a CSV stream back out with a land cover code and class name for each record's position. A
 * record is split into fields, the position's fields are captured as they pass, an answer is
 * decided from them, and the record is written with its class fields filled in place or added at
 * its end. A record held whole is decided before it is written; one that comes in parts is written
 * while it is read, so its answer must be ready by the first class field. Both paths share the
 * splitter, the captures and the pieces, which hold one record at a time.
 */
#include "landcover/csv_record_answers.hpp"

#include <algorithm>
#include <iterator>

#include "console/console_streams.hpp"
#include "text/counted.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"
#include "text/utf8.hpp"

namespace terrain {
namespace {

// Why a record is not answered, beside the coordinates' own reasons.
constexpr std::string_view kNoLongitudeField =
    "no field in the longitude column";
constexpr std::string_view kNoLatitudeField = "no field in the latitude column";
constexpr std::string_view kNoGeometryField = "no field in the geometry column";
constexpr std::string_view kNotAPoint = "the geometry is not a POINT (lon lat)";
constexpr std::string_view kUnclosedQuote = "a quoted field is not closed";
// Given only to a record that comes in parts: a record held whole has its position captured before
// any field is written, so the order of its columns does not matter.
constexpr std::string_view kFilledTooEarly =
    "its landcover_code or landcover_name field stands before its position, "
    "in a record too long to hold";

constexpr std::string_view kDecimalCommaHint =
    "a coordinate is written with a decimal comma, which is read as one only "
    "with ';' or TAB as the separator: save the file with ';' between the "
    "fields, or name its separator with --delimiter\n";
// The three places are filled in this order: the axis word, the column's name, the option that
// names a column.
constexpr std::string_view kColumnByWords =
    "the %s is read from column %s, found by the words of its name: name "
    "the column to read with %s\n";
constexpr std::string_view kMissingCount =
    "%s without a position, given empty class fields\n";

// Separators with which a coordinate may be written with a decimal comma.
constexpr std::string_view kDecimalCommaSeparators = ";\t";

constexpr char kQuote = '"';

}  // namespace

// The order of slotColumns_ must be that of the slots, since capture() uses one index for both
// slotColumns_ and captures_. Decimal commas are accepted only when the separator is ';' or TAB;
// with ',' as the separator they lead to a hint instead.
CsvRecordAnswers::CsvRecordAnswers(StreamAnswers& answers,
                                   const CsvColumns& columns, char separator,
                                   ExtraFields& extraFields)
    : answers_(answers),
      extraFields_(extraFields),
      out_(answers.out()),
      columns_(columns),
      slotColumns_{columns.longitude, columns.latitude, columns.geometry},
      separator_(separator),
      separatorText_(1, separator),
      decimalComma_(kDecimalCommaSeparators.find(separator) !=
                    std::string_view::npos),
      splitter_(separator) {}

CsvRecordAnswers::Answer CsvRecordAnswers::rejected(std::string_view reason) {
  Answer answer;
  answer.reason = reason;
  return answer;
}

CsvRecordAnswers::Answer CsvRecordAnswers::missing() {
  Answer answer;
  answer.kind = Answer::Kind::kMissing;
  return answer;
}

// The search for the separator matters where the separator is itself white space: with TAB, a line
// of two TABs is a record of three empty fields, not a blank one.
bool CsvRecordAnswers::isBlankRecord(std::string_view text) const {
  return isBlankLine(text) && text.find(separator_) == std::string_view::npos;
}

// Adds to each slot the piece of its column, where `base` is the column of pieces[0]. A field cut
// between two parts arrives as two pieces of the same column and is joined by add(). With base 4
// and three pieces, columns 4 to 6 are in reach. The column is compared with base first because
// the unsigned difference would wrap below it.
void CsvRecordAnswers::capture(const std::vector<std::string_view>& pieces,
                               std::size_t base) {
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const std::size_t column = slotColumns_[slot];
    if (column >= base && column - base < pieces.size()) {
      captures_[slot].add(pieces[column - base]);
    }
  }
}

// With `warnNow` the lookup is given the line; without it only the value is fetched, and the
// caller passes the reading kept in the answer to warn() later. A rejected answer carries a reason
// but no reading.
CsvRecordAnswers::Answer CsvRecordAnswers::decideFrom(std::uint64_t line,
                                                      const PositionText& text,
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

// An empty geometry counts as a missing position, not an error. One too long for its capture is
// rejected unparsed, as its captured text cannot be relied on to be complete.
CsvRecordAnswers::Answer CsvRecordAnswers::decideGeometry(std::uint64_t line,
                                                          bool warnNow) {
  const FieldCapture& geometry = captures_[kGeometry];
  if (geometry.tooLong) return rejected(kNotAPoint);
  const std::string value = csvFieldValue(geometry.text);
  const WktPoint point = readWktPoint(value);
  if (point.kind == WktPoint::Kind::kEmpty) return missing();
  if (point.kind == WktPoint::Kind::kNotAPoint) return rejected(kNotAPoint);
  return decideFrom(line, point.position, warnNow);
}

CsvRecordAnswers::Answer CsvRecordAnswers::decideCoordinates(std::uint64_t line,
                                                             bool warnNow) {
  const auto reason = [](Slot slot) {
    return StreamAnswers::reasonFor(
        slot == kLongitude ? PositionReading::Outcome::kLongitudeNotANumber
                           : PositionReading::Outcome::kLatitudeNotANumber);
  };
  // Indexed by slot, so kLongitude and kLatitude must stay the two lowest slots.
  std::array<std::string, 2> values;
  for (const Slot slot : {kLongitude, kLatitude}) {
    if (captures_[slot].tooLong) return rejected(reason(slot));
    values[slot] = csvFieldValue(captures_[slot].text);
    if (decimalComma_) values[slot] = withDecimalPoint(values[slot]);
  }
  if (isMissingValue(values[kLongitude]) || isMissingValue(values[kLatitude])) {
    // Text that is no number is still an error beside a missing one.
    for (const Slot slot : {kLongitude, kLatitude}) {
      // An empty longitude beside the latitude \"abc\" is rejected for the latitude; beside
      // \"12.5\" the record is just missing its position.
      if (!isMissingValue(values[slot]) && !parseCoordinate(values[slot])) {
        return rejected(reason(slot));
      }
    }
    return missing();
  }
  Answer answer =
      decideFrom(line, {values[kLongitude], values[kLatitude]}, warnNow);
  // Looks for a value that fails as it stands but parses once its comma is made a point, as a
  // quoted \"12,5\" does in a file split at commas. The record stays rejected; the flag only lets
  // account() give the hint.
  if (answer.kind == Answer::Kind::kRejected && !decimalComma_) {
    answer.decimalComma =
        std::any_of(values.begin(), values.end(), [](const std::string& value) {
          return !parseCoordinate(value) &&
                 parseCoordinate(withDecimalPoint(value));
        });
  }
  return answer;
}

// Columns count from 0, so a column exists only if fieldCount is greater than it: column 2 needs
// three fields. The captures must already hold the position's fields, and fieldCount may be less
// than the record's full count when the answer is wanted before its end.
CsvRecordAnswers::Answer CsvRecordAnswers::decide(const CsvRecord& record,
                                                  std::size_t fieldCount,
                                                  bool warnNow) {
  if (columns_.wkt) {
    if (fieldCount <= columns_.geometry) return rejected(kNoGeometryField);
    return decideGeometry(record.line, warnNow);
  }
  if (fieldCount <= columns_.longitude) return rejected(kNoLongitudeField);
  if (fieldCount <= columns_.latitude) return rejected(kNoLatitudeField);
  return decideCoordinates(record.line, warnNow);
}

// Writes nothing unless there is an answer. The separators are the callers' to write, so an
// unanswered record still has its class fields, empty.
void CsvRecordAnswers::writeClassField(std::size_t field,
                                       const Answer& answer) {
  if (answer.kind != Answer::Kind::kAnswered) return;
  if (field == columns_.code) {
    appendCode(out_, answer.code);
  } else {
    out_.append(LandCover::legendName(answer.code));
  }
}

// Writes one part's pieces, putting the class in place of what stood in the class columns.
// `startsFirst` is false when pieces[0] continues a field begun in the part before: \"1,2,fo\"
// then \"o,x\" gives base 2 with the pieces \"o\" and \"x\", and only \"x\" gets a separator
// before it. For the same reason a class field is filled where it starts, and its later pieces are
// dropped without filling it again.
void CsvRecordAnswers::writePieces(const std::vector<std::string_view>& pieces,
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

void CsvRecordAnswers::writeEnd(std::size_t fieldCount, bool unclosed,
                                const Answer& answer) {
  // Closed, the open field ends before what is added: readers of CSV would
  // otherwise read the new fields, and the rest of the output, as its text.
  if (unclosed) out_.append(std::string_view(&kQuote, 1));
  // A record with fewer fields than the header gets empty ones, so that the
  // class stands under its names, where readers of CSV (which give a short
  // record's missing fields as empty) look for it.
  for (std::size_t field = fieldCount; field < columns_.headerFields; ++field) {
    out_.append(separatorText_);
    if (isClassColumn(field)) writeClassField(field, answer);
  }
  // A class column the header lacks is added after all the others, the code before the name.
  if (columns_.code == CsvColumns::kNoColumn) {
    out_.append(separatorText_);
    if (answer.kind == Answer::Kind::kAnswered) appendCode(out_, answer.code);
  }
  if (columns_.name == CsvColumns::kNoColumn) {
    out_.append(separatorText_);
    if (answer.kind == Answer::Kind::kAnswered) {
      out_.append(LandCover::legendName(answer.code));
    }
  }
}

// Finds the axis at fault by comparing the reason's text, so the two axes must keep different
// reasons. An axis whose by-words name is empty gets no hint.
void CsvRecordAnswers::hintAtColumnByWords(std::string_view reason) {
  struct Axis {
    PositionReading::Outcome outcome;
    std::string_view name;
    std::string_view word;
    std::string_view option;
  };
  const Axis axes[] = {
      {PositionReading::Outcome::kLongitudeNotANumber,
       columns_.longitudeByWords, kLongitudeWord, kLongitudeColumnOption},
      {PositionReading::Outcome::kLatitudeNotANumber, columns_.latitudeByWords,
       kLatitudeWord, kLatitudeColumnOption}};
  // Once for each axis: a column of other values fails on every record.
  for (std::size_t i = 0; i < std::size(axes); ++i) {
    const Axis& axis = axes[i];
    if (axis.name.empty() || hintedByWords_[i] ||
        reason != StreamAnswers::reasonFor(axis.outcome)) {
      continue;
    }
    hintedByWords_[i] = true;
    ConsoleStreams& console = answers_.console();
    console.printError(console.named(fill(
        kColumnByWords, {axis.word, displayWord(axis.name), axis.option})));
  }
}

// Counts a missing position for sayMissing() and reports a rejected one with its line and the text
// to show. Called after the record and its line end have been written.
void CsvRecordAnswers::account(const CsvRecord& record, std::string_view shown,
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
    hintAtColumnByWords(answer.reason);
  }
}

void CsvRecordAnswers::answerRecord(const CsvRecord& record,
                                    CsvReader& reader) {
  if (!record.whole) {
    answerInParts(record, reader);
    return;
  }
  // A blank record is copied as it came, without class fields, and is neither counted nor
  // reported.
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
  if (columns_.inPlace()) {
    // Only a record with class columns of its own is written piece by piece; otherwise its text
    // goes out unchanged, quotes included.
    writePieces(pieces_, 0, true, answer);
  } else {
    out_.append(record.text);
  }
  writeEnd(pieces_.size(), record.unclosedQuote, answer);
  out_.append(record.lineEnd);
  noteExtraFields(pieces_.size());
  account(record, record.text, false, answer);
}

// Acts only on the part that holds the first class field, and must run after that part is captured
// and before it is written. With the position in columns 1 and 2 and the class in column 4, the
// separators before column 4 show that both coordinates are complete, so 4 serves as the field
// count. With the latitude in column 6 its text may still be to come, and the record is given up
// as too early.
void CsvRecordAnswers::answerBeforeClassField(const CsvRecord& record,
                                              std::size_t base,
                                              std::optional<Answer>& answer,
                                              bool& tooEarly) {
  const std::size_t classField = std::min(columns_.code, columns_.name);
  if (classField < base || classField - base >= pieces_.size()) return;
  // A class field can be filled once the position's fields are all read,
  // when it stands after them.
  const std::size_t last =
      columns_.wkt ? columns_.geometry
                   : std::max(columns_.longitude, columns_.latitude);
  if (last < classField) {
    answer = decide(record, classField, false);
  } else {
    tooEarly = true;
  }
}

void CsvRecordAnswers::answerInParts(const CsvRecord& record,
                                     CsvReader& reader) {
  // Reading the rest of the record moves its start, so its excerpt is
  // taken first.
  const std::string excerpt(
      characterPrefix(record.text, StreamAnswers::kExcerptBytes));
  for (FieldCapture& c : captures_) c.clear();
  splitter_.startRecord();
  std::optional<Answer> answer;
  bool tooEarly = false;
  const Answer unanswered = rejected(kFilledTooEarly);
  bool firstPart = true;
  std::optional<std::string_view> part = record.text;
  for (; part; part = reader.nextPart(), firstPart = false) {
    // Taken before the split, which moves the splitter's field on to the last one of this part.
    const std::size_t base = splitter_.field();
    splitter_.split(*part, pieces_);
    capture(pieces_, base);
    if (!answer && !tooEarly && columns_.inPlace()) {
      answerBeforeClassField(record, base, answer, tooEarly);
    }
    // Until the first class field is reached the answer passed here has no effect, as it is used
    // for class columns alone.
    writePieces(pieces_, base, firstPart, answer ? *answer : unanswered);
  }
  // field() is the index of the last field, so the count is one more.
  const std::size_t fieldCount = splitter_.field() + 1;
  const bool unclosed = reader.unclosedQuote();
  Answer settled = tooEarly   ? unanswered
                   : unclosed ? rejected(kUnclosedQuote)
                   : answer   ? *answer
                              : decide(record, fieldCount, false);
  writeEnd(fieldCount, unclosed, settled);
  out_.append(reader.lineEnd());
  noteExtraFields(fieldCount);
  // The record was written as it came, so what is said of it follows it.
  if (settled.kind == Answer::Kind::kAnswered) {
    answers_.warn(record.line, settled.reading);
  }
  account(record, excerpt, true, settled);
}

// Must follow capture(), as it passes on the coordinates' text of the current record.
void CsvRecordAnswers::noteExtraFields(std::size_t fieldCount) {
  extraFields_.note(fieldCount,
                    {captures_[kLongitude].text, captures_[kLatitude].text});
}

// Gives one total for the records seen so far, so it belongs after the last of them; with none
// missing it prints nothing.
void CsvRecordAnswers::sayMissing() {
  if (missing_ == 0) return;
  ConsoleStreams& console = answers_.console();
  console.printError(console.named(fill(
      kMissingCount, {counted(missing_, kRecordUnit.one, kRecordUnit.many)})));
}

}  // namespace terrain
