#include "landcover/csv_reader.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "landcover/line_reader.hpp"

namespace terrain {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
// A record of the limit's length still fits the buffer with its CR and LF,
// and the byte order mark before the first.
constexpr std::size_t kSlackBytes = 3;

constexpr std::string_view kLf = "\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kCr = "\r";
constexpr std::string_view kNoLineEnd;

}  // namespace

CsvReader::CsvReader(int fd, Sizes sizes, std::function<bool()> beforeWait)
    : fd_(fd),
      maxRecordBytes_(sizes.maxRecordBytes),
      beforeWait_(std::move(beforeWait)),
      buffer_(std::max(sizes.bufferBytes, sizes.maxRecordBytes + kSlackBytes)) {
}

std::optional<std::size_t> CsvReader::scan() {
  const char* const data = buffer_.data();
  State state = state_;
  std::size_t i = scanned_;
  for (; i < end_; ++i) {
    const char c = data[i];
    if (c == kLineFeed) {
      ++linesEnded_;
      if (state != State::kQuoted) {
        state_ = State::kFieldStart;
        scanned_ = i + 1;
        return i;
      }
      continue;
    }
    switch (state) {
      case State::kFieldStart:
        state = c == kQuote   ? State::kQuoted
                : c == kComma ? State::kFieldStart
                              : State::kUnquoted;
        break;
      case State::kUnquoted:
        if (c == kComma) state = State::kFieldStart;
        break;
      case State::kQuoted:
        if (c == kQuote) state = State::kQuoteInQuoted;
        break;
      case State::kQuoteInQuoted:
        // A quote after the closing one is a "" inside the field; anything
        // else but a comma is taken, as readers of CSV commonly take it, as
        // more of the field.
        state = c == kQuote   ? State::kQuoted
                : c == kComma ? State::kFieldStart
                              : State::kUnquoted;
        break;
    }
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

void CsvReader::skipByteOrderMark() {
  started_ = true;
  while (end_ - begin_ < kByteOrderMark.size() && !ended_ && !stopped_) {
    if (!fill()) ended_ = true;
  }
  const std::string_view start(buffer_.data() + begin_, end_ - begin_);
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    begin_ += kByteOrderMark.size();
    scanned_ = begin_;
  }
}

std::optional<CsvRecord> CsvReader::next() {
  while (inParts_ && nextPart()) {
  }
  if (!started_) skipByteOrderMark();
  const std::uint64_t line = linesEnded_ + 1;
  for (;;) {
    if (const std::optional<std::size_t> lineFeed = scan()) {
      std::string_view text(buffer_.data() + begin_, *lineFeed - begin_);
      begin_ = *lineFeed + 1;
      lineEnd_ = takeLineEnd(text, true);
      return CsvRecord{text, lineEnd_, line, text.size() > maxRecordBytes_,
                       false};
    }
    const std::size_t scanned = scanned_ - begin_;
    if (scanned > maxRecordBytes_ + 1 ||
        (scanned == maxRecordBytes_ + 1 &&
         buffer_[scanned_ - 1] != kCarriageReturn)) {
      // Too long even if its last byte is the CR of its line end, which
      // stays behind until the next byte tells.
      std::string_view text(buffer_.data() + begin_, scanned);
      if (text.back() == kCarriageReturn) text.remove_suffix(1);
      begin_ += text.size();
      inParts_ = true;
      lineEnd_ = kNoLineEnd;
      return CsvRecord{text, kNoLineEnd, line, true, false};
    }
    if (ended_ || stopped_ || !fill()) {
      ended_ = true;
      if (begin_ == end_) return std::nullopt;
      std::string_view text(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      const bool unclosed = state_ == State::kQuoted;
      state_ = State::kFieldStart;
      lineEnd_ = takeLineEnd(text, false);
      return CsvRecord{text, lineEnd_, line, text.size() > maxRecordBytes_,
                       unclosed};
    }
  }
}

std::optional<std::string_view> CsvReader::nextPart() {
  if (!inParts_) return std::nullopt;
  for (;;) {
    if (const std::optional<std::size_t> lineFeed = scan()) {
      std::string_view text(buffer_.data() + begin_, *lineFeed - begin_);
      begin_ = *lineFeed + 1;
      lineEnd_ = takeLineEnd(text, true);
      inParts_ = false;
      return text;
    }
    std::string_view text(buffer_.data() + begin_, scanned_ - begin_);
    if (!text.empty() && text.back() == kCarriageReturn) text.remove_suffix(1);
    if (!text.empty()) {
      begin_ += text.size();
      return text;
    }
    if (ended_ || stopped_ || !fill()) {
      ended_ = true;
      text = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      state_ = State::kFieldStart;
      lineEnd_ = takeLineEnd(text, false);
      inParts_ = false;
      return text;
    }
  }
}

bool CsvReader::fill() {
  char* const data = buffer_.data();
  if (begin_ > 0) {
    std::memmove(data, data + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (!beforeWait_()) {
    stopped_ = true;
    return false;
  }
  const std::size_t count = readSome(fd_, data + end_, buffer_.size() - end_);
  end_ += count;
  return count > 0;
}

}  // namespace terrain
