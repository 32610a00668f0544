/*
 * Splits a file into lines through a fixed buffer: next() scans the unread bytes from begin_ to
 * end_ and calls fill() whenever they run out.
 */
#include "tile_batch/report_reader.hpp"

#include <algorithm>

#include "posix/file_status.hpp"
#include "posix/read_at.hpp"

namespace terrain {

ReportReader::ReportReader(int fd) : fd_(fd) {
  error_ = posix::fileSize(fd_, size_);
}

bool ReportReader::next(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    // The flag tells a last line without LF from the end of the file; after a failed read the
    // partial line is not reported.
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

bool ReportReader::fill() {
  const auto wanted = static_cast<std::size_t>(
      std::min(static_cast<off_t>(buffer_.size()), size_ - offset_));
  // The size taken at construction bounds each read, so bytes appended later stay unread.
  if (wanted == 0 || error_ != 0) return false;
  std::size_t got = 0;
  error_ = posix::readAt(fd_, offset_, buffer_.data(), wanted, got);
  if (got == 0) return false;
  offset_ += static_cast<off_t>(got);
  begin_ = 0;
  end_ = got;
  return true;
}

}  // namespace terrain
