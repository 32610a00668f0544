#include "posix/write_all.hpp"

#include <unistd.h>

#include <cerrno>

#include "posix/readiness.hpp"

namespace terrain::posix {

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
    if (wouldBlock(errno)) {
      awaitReady(fd, false);
      continue;
    }
    return errno;
  }
  return 0;
}

}  // namespace terrain::posix
