#include "landcover/position_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/answer_ends.hpp"
#include "landcover/byte_order_mark.hpp"
#include "landcover/command_line.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/csv_header.hpp"
#include "landcover/position_text.hpp"
#include "posix/stream_line_reader.hpp"
#include "text/fill.hpp"

namespace terrain {
namespace {

// Why a line is not answered, beside the coordinates' own reasons.
constexpr std::string_view kLineTooLong = "too long to be a position";
constexpr std::string_view kNotAPosition = "not a longitude and a latitude";

constexpr CountedUnit kLineUnit = {"line", "lines"};
constexpr std::string_view kCsvHint =
    "line %s looks like the header of a CSV file: for CSV input use %s %s "
    "<filename>%s\n";
// What the hint adds for a header split at blanks, which the CSV form
// splits at only when told.
constexpr std::string_view kBlankDelimiter = " --delimiter ' '";
constexpr std::string_view kBlanks = " \t";

// A written position is a few dozen bytes; a line beyond this is no
// position, and the limit keeps every line that may be one whole in the
// input buffer.
constexpr std::size_t kMaxLineBytes = 1024;
constexpr std::string_view kFieldSeparator = "\t";
constexpr std::string_view kLineEnd = "\n";

// Writes the answer line of the position `text` whose cell holds `value`
// to `out`. Returns false when the output could not be written.
bool writeAnswer(posix::OutputBuffer& out, const AnswerEnds& ends,
                 const PositionText& text, std::int32_t value) {
  const std::string_view longitude = text.longitude;
  const std::string_view latitude = text.latitude;
  const std::string_view end = ends.of(value);
  char* const start = end.size() <= AnswerEnds::kSlotBytes
                          ? out.room(longitude.size() + kFieldSeparator.size() +
                                     latitude.size() + AnswerEnds::kSlotBytes)
                          : nullptr;
  if (start == nullptr) {
    out.append(longitude);
    out.append(kFieldSeparator);
    out.append(latitude);
    out.append(end);
    return !out.failed();
  }
  // Copies of the texts' own lengths, and of the whole slot: the bytes
  // after the end are room the next line writes over.
  char* p = start;
  std::memcpy(p, longitude.data(), longitude.size());
  p += longitude.size();
  std::memcpy(p, kFieldSeparator.data(), kFieldSeparator.size());
  p += kFieldSeparator.size();
  std::memcpy(p, latitude.data(), latitude.size());
  p += latitude.size();
  std::memcpy(p, ends.slot(value), AnswerEnds::kSlotBytes);
  p += end.size();
  out.commit(static_cast<std::size_t>(p - start));
  return true;
}

// The plain lines of one block, waiting to be answered in input order,
// their cells loaded together: the loads' misses then overlap instead of
// each waiting for the one before. The lines' texts stay valid until the
// next read of the input, which comes only after the block is answered.
class PlainBlock {
 public:
  // Enough lines that the processor keeps as many loads under way as it
  // can, and few enough that their cells stay in its cache until written.
  static constexpr std::size_t kLines = 64;

  explicit PlainBlock(StreamAnswers& answers) : answers_(answers) {}

  // Returns whether the block holds kLines lines.
  bool full() const { return count_ == kLines; }

  // Adds `plain`, a position on the globe.
  void add(const PlainPosition& plain) {
    texts_[count_] = plain.text;
    cells_[count_] = LandCover::cellOf(plain.longitude, plain.latitude)
                         .value_or(LandCover::Cell{});
    ++count_;
  }

  // Writes the answers of the lines held, in order, and empties the block.
  // Returns false when the output could not be written. Throws what
  // LandCover::cellAt throws, after writing the answers before that cell's.
  bool answer(const AnswerEnds& ends) {
    const std::size_t count = count_;
    count_ = 0;
    answers_.loadCells(cells_.data(), values_.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t value = values_[i] == LandCover::kNotLoaded
                                     ? answers_.cellAt(cells_[i])
                                     : values_[i];
      if (!writeAnswer(answers_.out(), ends, texts_[i], value)) return false;
    }
    return true;
  }

 private:
  StreamAnswers& answers_;
  std::array<PositionText, kLines> texts_{};
  std::array<LandCover::Cell, kLines> cells_{};
  std::array<std::int32_t, kLines> values_{};
  std::size_t count_ = 0;
};

// Returns whether `fields` holds two fields or more, one of them a column the
// CSV form reads a position from.
bool namesAPosition(const std::vector<std::string_view>& fields) {
  return fields.size() > 1 &&
         std::any_of(fields.begin(), fields.end(), isPositionColumn);
}

// Returns the hint for `line`, numbered `number`, the first of the input that
// is not blank and no position, when it looks like the header of a CSV file:
// split at its separator, or else at blanks and tabs, into two fields or
// more, one of them a column the CSV form reads a position from. Returns
// nothing for any other line.
std::optional<std::string> csvHeaderHint(std::uint64_t number,
                                         std::string_view line) {
  std::vector<std::string_view> fields;
  splitCsvFields(line, chooseCsvSeparator(line), fields);
  const std::string shownNumber = codeText(static_cast<std::int64_t>(number));
  const std::string program(kLookupProgramName);
  const std::string option(kCsvOption);
  if (namesAPosition(fields)) {
    return fill(kCsvHint, {shownNumber, program, option, ""});
  }
  fields.clear();
  for (std::size_t start = line.find_first_not_of(kBlanks);
       start != std::string_view::npos;) {
    const std::size_t end =
        std::min(line.find_first_of(kBlanks, start), line.size());
    fields.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(kBlanks, end);
  }
  if (namesAPosition(fields)) {
    return fill(kCsvHint, {shownNumber, program, option, kBlankDelimiter});
  }
  return std::nullopt;
}

// What answering a line that is not two plain decimals came to.
enum class LineOutcome { kAnswered, kBlank, kRejected, kOutputFailed };

// Answers `line` with the general reading: a position written any way the
// form reads one, a blank line, or a line it rejects, saying why (and, when
// it is the `first` line that is not blank and looks like a CSV header, how
// to read one). Throws what LandCover::valueAt throws.
LineOutcome answerOtherLine(StreamAnswers& answers, const AnswerEnds& ends,
                            const posix::StreamLineReader::Line& line,
                            bool first) {
  std::string_view reason;
  std::optional<PositionText> position;
  PositionReading reading;
  if (line.tooLong) {
    reason = kLineTooLong;
  } else if (isBlankLine(line.text)) {
    return LineOutcome::kBlank;
  } else if (!(position = splitPosition(line.text))) {
    reason = kNotAPosition;
  } else if (!(reading = readPosition(*position)).isNumber()) {
    reason = StreamAnswers::reasonFor(reading.outcome);
  }
  if (reason.empty()) {
    const std::int32_t value = answers.lookUp(line.number, reading);
    return writeAnswer(answers.out(), ends, *position, value)
               ? LineOutcome::kAnswered
               : LineOutcome::kOutputFailed;
  }
  if (!answers.reject({line.number, reason, line.text, line.tooLong})) {
    return LineOutcome::kOutputFailed;
  }
  // Said once, after the line's own message: the rest of a CSV file would
  // be rejected line by line.
  if (first && !line.tooLong) {
    if (const std::optional<std::string> hint =
            csvHeaderHint(line.number, line.text)) {
      answers.console().printError(answers.console().named(*hint));
    }
  }
  return LineOutcome::kRejected;
}

// Returns the next line of `reader`: one the buffer holds, or else, the
// block's answers written first, the next one read, which may wait. Returns
// nothing at the end of the input or when the answers could not be written.
std::optional<posix::StreamLineReader::Line> nextLine(
    posix::StreamLineReader& reader, PlainBlock& block,
    const AnswerEnds& ends) {
  if (std::optional<posix::StreamLineReader::Line> line = reader.buffered()) {
    return line;
  }
  if (!block.answer(ends)) return std::nullopt;
  return reader.next();
}

}  // namespace

bool lookUpPositionLines(StreamAnswers& answers, int& readError) {
  bool allAnswered = true;
  // Answers go out in large blocks, and all of them before the program
  // waits for input: a script that writes one line and reads its answer
  // gets it.
  posix::StreamLineReader reader(STDIN_FILENO, {kMaxLineBytes},
                                 [&answers] { return answers.beforeWait(); });
  const AnswerEnds ends(kFieldSeparator, kLineEnd);
  // The lines already read make a block: their loads overlap, and the next
  // read waits until every one of them is answered.
  PlainBlock block(answers);
  // Blank lines are skipped as input, so a header may stand after them.
  bool beforeContent = true;
  while (std::optional<posix::StreamLineReader::Line> line =
             nextLine(reader, block, ends)) {
    if (line->number == 1) dropByteOrderMark(line->text);
    const std::optional<PlainPosition> plain =
        line->tooLong ? std::nullopt : readPlainPosition(line->text);
    if (plain) {
      beforeContent = false;
      if (block.full() && !block.answer(ends)) break;
      block.add(*plain);
      continue;
    }
    // What follows is written after the lines before it.
    if (!block.answer(ends)) break;
    const LineOutcome outcome =
        answerOtherLine(answers, ends, *line, beforeContent);
    if (outcome != LineOutcome::kBlank) beforeContent = false;
    if (outcome == LineOutcome::kOutputFailed) break;
    if (outcome == LineOutcome::kRejected) allAnswered = false;
  }
  readError = reader.error();
  if (readError != 0) return false;
  return answers.finish(kLineUnit) && allAnswered;
}

}  // namespace terrain
