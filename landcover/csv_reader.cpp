#include "landcover/csv_reader.hpp"

#include <algorithm>
#include <utility>

namespace terrain {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kQuote = '"';
constexpr char kComma = ',';
// A record of the limit's length still fits the buffer with its CR and LF,
// and a byte order mark before the first.
constexpr std::size_t kSlackBytes = 3;

constexpr std::string_view kLf = "\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kCr = "\r";
constexpr std::string_view kNoLineEnd;

}  // namespace

CsvReader::CsvReader(int fd, Sizes sizes, std::function<bool()> beforeWait)
    : maxRecordBytes_(sizes.maxRecordBytes),
      input_(fd,
             std::max(sizes.bufferBytes, sizes.maxRecordBytes + kSlackBytes),
             std::move(beforeWait)) {}

CsvReader::State CsvReader::after(State state, char c) {
  switch (state) {
    case State::kFieldStart:
      return c == kQuote   ? State::kQuoted
             : c == kComma ? State::kFieldStart
                           : State::kUnquoted;
    case State::kUnquoted:
      return c == kComma ? State::kFieldStart : State::kUnquoted;
    case State::kQuoted:
      return c == kQuote ? State::kQuoteInQuoted : State::kQuoted;
    case State::kQuoteInQuoted:
      // A quote after the closing one is a "" inside the field; anything
      // else but a comma is taken, as readers of CSV commonly take it, as
      // more of the field.
      return c == kQuote   ? State::kQuoted
             : c == kComma ? State::kFieldStart
                           : State::kUnquoted;
  }
  return state;
}

std::optional<std::size_t> CsvReader::scan() {
  const std::string_view bytes = input_.bytes();
  State state = state_;
  std::size_t i = scanned_;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kLineFeed) {
      ++linesEnded_;
      if (state != State::kQuoted) {
        state_ = State::kFieldStart;
        scanned_ = 0;
        return i;
      }
      continue;
    }
    state = after(state, c);
  }
  state_ = state;
  scanned_ = i;
  return std::nullopt;
}

std::string_view CsvReader::takeLineEnd(std::string_view& text, bool lf) {
  if (!text.empty() && text.back() == kCarriageReturn) {
    text.remove_suffix(1);
    return lf ? kCrLf : kCr;
  }
  return lf ? kLf : kNoLineEnd;
}

// Inline: it ends nearly every record, and as a call it cost about 1% of
// the instructions a record takes.
inline std::string_view CsvReader::takeThrough(std::size_t lineFeed) {
  std::string_view text = input_.bytes().substr(0, lineFeed);
  input_.drop(lineFeed + 1);
  lineEnd_ = takeLineEnd(text, true);
  return text;
}

std::string_view CsvReader::takeScanned() {
  std::string_view text = input_.bytes().substr(0, scanned_);
  if (!text.empty() && text.back() == kCarriageReturn) text.remove_suffix(1);
  input_.drop(text.size());
  scanned_ -= text.size();
  return text;
}

std::string_view CsvReader::takeRest() {
  std::string_view text = input_.bytes();
  input_.drop(text.size());
  scanned_ = 0;
  state_ = State::kFieldStart;
  lineEnd_ = takeLineEnd(text, false);
  return text;
}

std::optional<CsvRecord> CsvReader::next() {
  while (inParts_ && nextPart()) {
  }
  const std::uint64_t line = linesEnded_ + 1;
  for (;;) {
    // Dropping bytes moves nothing: the views stay valid until the next
    // fill.
    const std::string_view bytes = input_.bytes();
    if (const std::optional<std::size_t> lineFeed = scan()) {
      const std::string_view text = takeThrough(*lineFeed);
      return CsvRecord{text, lineEnd_, line, text.size() > maxRecordBytes_,
                       false};
    }
    if (scanned_ > maxRecordBytes_ + 1 ||
        (scanned_ == maxRecordBytes_ + 1 &&
         bytes[scanned_ - 1] != kCarriageReturn)) {
      // Too long even if its last byte is the CR of its line end, which
      // stays behind until the next byte tells.
      const std::string_view text = takeScanned();
      inParts_ = true;
      lineEnd_ = kNoLineEnd;
      return CsvRecord{text, kNoLineEnd, line, true, false};
    }
    if (!input_.fill()) {
      // A failed read ends the input without the record it cut short.
      if (input_.stopped() || input_.error() != 0 || input_.bytes().empty()) {
        return std::nullopt;
      }
      const bool unclosed = state_ == State::kQuoted;
      const std::string_view text = takeRest();
      return CsvRecord{text, lineEnd_, line, text.size() > maxRecordBytes_,
                       unclosed};
    }
  }
}

std::optional<std::string_view> CsvReader::nextPart() {
  if (!inParts_) return std::nullopt;
  for (;;) {
    if (const std::optional<std::size_t> lineFeed = scan()) {
      inParts_ = false;
      return takeThrough(*lineFeed);
    }
    if (const std::string_view text = takeScanned(); !text.empty()) {
      return text;
    }
    if (!input_.fill()) {
      inParts_ = false;
      return takeRest();
    }
  }
}

}  // namespace terrain
