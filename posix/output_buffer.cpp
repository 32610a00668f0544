/*
 * Makes space for the inline append() and room() when their bytes do not fit, by flushing, growing
 * or, for a text above kCapacity, writing past the buffer; once error_ is set, nothing more is
 * written.
 */
#include "posix/output_buffer.hpp"

#include <algorithm>
#include <cstring>

#include "posix/write_all.hpp"

namespace terrain::posix {

OutputBuffer::OutputBuffer(int fd) : fd_(fd) {}

void OutputBuffer::appendSlowly(std::string_view text) {
  if (error_ != 0 || text.empty()) return;
  if (text.size() > kCapacity - size_) {
    if (!flush()) return;
    // The flush has emptied the buffer, so a text of exactly kCapacity bytes is still held.
    if (text.size() > kCapacity) {
      error_ = writeAll(fd_, text);
      return;
    }
  }
  const std::size_t needed = size_ + text.size();
  if (needed > buffer_.size()) {
    // Doubled, so that a buffer that fills up is grown only a few times.
    buffer_.resize(std::min(kCapacity, std::max(needed, 2 * buffer_.size())));
  }
  std::memcpy(buffer_.data() + size_, text.data(), text.size());
  size_ += text.size();
}

char* OutputBuffer::roomSlowly(std::size_t bytes) {
  // Tested before any flush, so a request that is too large leaves the held bytes in place.
  if (error_ != 0 || bytes > kCapacity) return nullptr;
  if (bytes > kCapacity - size_ && !flush()) return nullptr;
  const std::size_t needed = size_ + bytes;
  if (needed > buffer_.size()) {
    buffer_.resize(std::min(kCapacity, std::max(needed, 2 * buffer_.size())));
  }
  return buffer_.data() + size_;
}

bool OutputBuffer::flush() {
  if (error_ == 0 && size_ > 0) {
    error_ = writeAll(fd_, std::string_view(buffer_.data(), size_));
  }
  // Emptied after a failure too: the held bytes are dropped, not kept for another try.
  size_ = 0;
  return error_ == 0;
}

}  // namespace terrain::posix
