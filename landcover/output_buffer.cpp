#include "landcover/output_buffer.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace terrain {
namespace {

constexpr int kNoTimeout = -1;

}  // namespace

int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = ::write(fd, text.data(), text.size());
    if (count > 0) {
      text.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    // A write of something that writes nothing would only repeat itself.
    if (count == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by whoever passed it: wait for room
      // as a blocking one would. Should the wait fail, the write says why.
      pollfd output{fd, POLLOUT, 0};
      static_cast<void>(::poll(&output, 1, kNoTimeout));
      continue;
    }
    return errno;
  }
  return 0;
}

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

}  // namespace terrain
