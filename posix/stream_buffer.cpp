/*
 * Keeps unread bytes between begin_ and end_ of one fixed buffer, which fill() compacts and then
 * extends by a single successful read.
 */
#include "posix/stream_buffer.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "posix/readiness.hpp"

namespace terrain::posix {

// A descriptor and a size: no caller has them as two numbers to mix up.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
StreamBuffer::StreamBuffer(int fd, std::size_t capacity,
                           std::function<bool()> beforeWait)
    : fd_(fd), beforeWait_(std::move(beforeWait)), buffer_(capacity) {}

bool StreamBuffer::wouldWait() const {
  return !ended_ && wouldWaitForInput(fd_);
}

bool StreamBuffer::fill() {
  if (ended_) return false;
  char* const data = buffer_.data();
  if (begin_ > 0) {
    // The ranges may overlap, hence memmove: with begin_ 3 and end_ 10, seven bytes move to the
    // front and end_ becomes 7.
    std::memmove(data, data + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (!beforeWait_()) {
    stopped_ = true;
    ended_ = true;
    return false;
  }
  for (;;) {
    // A full buffer would ask for 0 bytes, and the 0 returned would count as the end of input.
    const ssize_t count = ::read(fd_, data + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && wouldBlock(errno)) {
      awaitReady(fd_, true);
      continue;
    }
    if (count < 0) error_ = errno;
    ended_ = true;
    return false;
  }
}

}  // namespace terrain::posix
