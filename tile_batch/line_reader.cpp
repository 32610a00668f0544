/*
 * Splits a file into lines in two layers: next() searches the buffer for LF and calls fill() when
 * it runs dry, so a line longer than the buffer is gathered piece by piece. The size taken at
 * construction bounds every read.
 */
#include "tile_batch/line_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace terrain {

LineReader::LineReader(int fd) : fd_(fd) {
  struct stat status {};
  if (::fstat(fd_, &status) == 0) {
    size_ = status.st_size;
  } else {
    // size_ stays 0, so fill() never reads.
    error_ = errno;
  }
}

bool LineReader::next(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    // A last line without LF counts only if no read failed.
    if (begin_ == end_ && !fill()) return any && error_ == 0;
    any = true;
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const char* lineEnd = std::find(first, last, '\n');
    line.append(first, lineEnd);
    begin_ = static_cast<std::size_t>(lineEnd - buffer_.data());
    if (lineEnd != last) {
      ++begin_;
      // Only a CR right before the LF belongs to the line end.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
}

bool LineReader::fill() {
  // With full reads, 10000 bytes arrive as 8192 and 1808; then `wanted` is 0.
  const auto wanted = static_cast<std::size_t>(
      std::min(static_cast<off_t>(buffer_.size()), size_ - offset_));
  if (wanted == 0) return false;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer_.data(), wanted, offset_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    // Zero bytes means the file has shrunk, which ends it without an error.
    if (got <= 0) return false;
    offset_ += got;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }
}

}  // namespace terrain
