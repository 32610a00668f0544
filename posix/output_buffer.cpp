#include "posix/output_buffer.hpp"

#include <cstring>

#include "posix/write_all.hpp"

namespace terrain::posix {

OutputBuffer::OutputBuffer(int fd) : fd_(fd), buffer_(kCapacity) {}

void OutputBuffer::appendSlowly(std::string_view text) {
  if (error_ != 0 || text.empty()) return;
  if (text.size() > buffer_.size() - size_) {
    if (!flush()) return;
    if (text.size() > buffer_.size()) {
      error_ = writeAll(fd_, text);
      return;
    }
  }
  std::memcpy(buffer_.data() + size_, text.data(), text.size());
  size_ += text.size();
}

bool OutputBuffer::flush() {
  if (error_ == 0 && size_ > 0) {
    error_ = writeAll(fd_, std::string_view(buffer_.data(), size_));
  }
  size_ = 0;
  return error_ == 0;
}

}  // namespace terrain::posix
