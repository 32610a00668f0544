#include "landcover/position_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "landcover/byte_order_mark.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/csv_records.hpp"
#include "landcover/position_text.hpp"
#include "posix/stream_line_reader.hpp"

namespace terrain {
namespace {

// Why a line is not answered, beside the coordinates' own reasons.
constexpr std::string_view kLineTooLong = "too long to be a position";
constexpr std::string_view kNotAPosition = "not a longitude and a latitude";

constexpr std::string_view kLineUnit = "line";
constexpr std::string_view kCsvHint =
    "line 1 looks like the header of a CSV file: for CSV input use "
    "landcover_lookup --csv <filename>\n";

// A written position is a few dozen bytes; a line beyond this is no
// position, and the limit keeps every line that may be one whole in the
// input buffer.
constexpr std::size_t kMaxLineBytes = 1024;
constexpr std::string_view kFieldSeparator = "\t";
constexpr std::string_view kLineEnd = "\n";

// Returns whether `line`, the first of the input and no position, looks like
// the header of a CSV file: split at its separator into two fields or more,
// one of them a column the CSV form reads a position from.
bool looksLikeCsvHeader(std::string_view line) {
  std::vector<std::string_view> fields;
  splitCsvFields(line, chooseCsvSeparator(line), fields);
  return fields.size() > 1 &&
         std::any_of(fields.begin(), fields.end(), isPositionColumn);
}

}  // namespace

bool lookUpPositionLines(StreamAnswers& answers, int& readError) {
  posix::OutputBuffer& out = answers.out();
  bool allAnswered = true;
  // Answers go out in large blocks, and all of them before the program
  // waits for input: a script that writes one line and reads its answer
  // gets it.
  posix::StreamLineReader reader(STDIN_FILENO, {kMaxLineBytes},
                                 [&out] { return out.flush(); });
  while (std::optional<posix::StreamLineReader::Line> line = reader.next()) {
    if (line->number == 1) dropByteOrderMark(line->text);
    std::string_view reason;
    std::optional<PositionText> position;
    PositionReading reading;
    if (line->tooLong) {
      reason = kLineTooLong;
    } else if (isBlankLine(line->text)) {
      continue;
    } else if (!(position = splitPosition(line->text))) {
      reason = kNotAPosition;
    } else if (!(reading = readPosition(*position)).isNumber()) {
      reason = StreamAnswers::reasonFor(reading.outcome);
    }
    if (!reason.empty()) {
      allAnswered = false;
      if (!answers.reject({line->number, reason, line->text, line->tooLong})) {
        break;
      }
      // Said once, after the line's own message: the rest of a CSV file
      // would be rejected line by line.
      if (line->number == 1 && !line->tooLong &&
          looksLikeCsvHeader(line->text)) {
        answers.console().printError(answers.console().named(kCsvHint));
      }
      continue;
    }
    const std::int32_t value = answers.lookUp(line->number, reading);
    out.append(position->longitude);
    out.append(kFieldSeparator);
    out.append(position->latitude);
    out.append(kFieldSeparator);
    appendCode(out, value);
    out.append(kFieldSeparator);
    out.append(LandCover::legendName(value));
    out.append(kLineEnd);
    if (out.failed()) break;
  }
  readError = reader.error();
  if (readError != 0) return false;
  return answers.finish(kLineUnit) && allAnswered;
}

}  // namespace terrain
