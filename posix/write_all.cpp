#include "posix/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace terrain::posix {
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
      // Should the wait itself fail, the next write says why.
      pollfd output{fd, POLLOUT, 0};
      static_cast<void>(::poll(&output, 1, kNoTimeout));
      continue;
    }
    return errno;
  }
  return 0;
}

}  // namespace terrain::posix
