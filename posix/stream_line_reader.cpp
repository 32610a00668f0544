#include "posix/stream_line_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "posix/readiness.hpp"

namespace terrain::posix {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
// A line of the limit's length still fits the buffer with its CR and LF.
constexpr std::size_t kLineEndBytes = 2;

}  // namespace

StreamLineReader::StreamLineReader(int fd, Sizes sizes,
                                   std::function<bool()> beforeWait)
    : fd_(fd),
      maxLineBytes_(sizes.maxLineBytes),
      beforeWait_(std::move(beforeWait)),
      buffer_(std::max(sizes.bufferBytes, sizes.maxLineBytes + kLineEndBytes)) {
}

std::optional<StreamLineReader::Line> StreamLineReader::next() {
  for (;;) {
    const char* const data = buffer_.data();
    const std::size_t from = begin_ + scanned_;
    const void* const lineFeed =
        std::memchr(data + from, kLineFeed, end_ - from);
    if (lineFeed != nullptr) {
      const auto lineEnd =
          static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data);
      const std::size_t start = begin_;
      begin_ = lineEnd + 1;
      scanned_ = 0;
      if (skipping_) {
        skipping_ = false;
        continue;
      }
      return takeLine(start, lineEnd);
    }
    scanned_ = end_ - begin_;
    if (skipping_) {
      begin_ = end_;
      scanned_ = 0;
    } else if (scanned_ > maxLineBytes_ + 1) {
      // Too long even if its last byte is the CR of its line end; the view
      // stays valid until the next call reads again.
      skipping_ = true;
      const std::size_t start = begin_;
      begin_ = end_;
      scanned_ = 0;
      return Line{{data + start, end_ - start}, ++lineNumber_, true};
    }
    if (stopped_) return std::nullopt;
    if (!ended_ && !fill()) ended_ = true;
    // A failed read ends the input without the line it cut short.
    if (stopped_ || error_ != 0) return std::nullopt;
    if (ended_) {
      // The last line has no LF; a line being skipped ends here too.
      if (skipping_ || begin_ == end_) return std::nullopt;
      const std::size_t start = begin_;
      begin_ = end_;
      scanned_ = 0;
      return takeLine(start, end_);
    }
  }
}

StreamLineReader::Line StreamLineReader::takeLine(std::size_t start,
                                                  std::size_t stop) {
  std::string_view text(buffer_.data() + start, stop - start);
  if (!text.empty() && text.back() == kCarriageReturn) text.remove_suffix(1);
  return Line{text, ++lineNumber_, text.size() > maxLineBytes_};
}

bool StreamLineReader::fill() {
  char* const data = buffer_.data();
  if (begin_ > 0) {
    std::memmove(data, data + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (!beforeWait_()) {
    stopped_ = true;
    return false;
  }
  for (;;) {
    const ssize_t count = ::read(fd_, data + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return true;
    }
    if (count == 0) return false;
    if (errno == EINTR) continue;
    if (wouldBlock(errno)) {
      awaitReady(fd_, true);
      continue;
    }
    error_ = errno;
    return false;
  }
}

}  // namespace terrain::posix
