/*
 * Ends its loop on a short count as on a full one, and sets `count` to 0 for each failure it
 * returns.
 */
#include "posix/read_at.hpp"

#include <unistd.h>

#include <cerrno>

namespace terrain::posix {

int readAt(int fd, off_t offset, void* data, std::size_t size,
           std::size_t& count) {
  for (;;) {
    const ssize_t got = ::pread(fd, data, size, offset);
    if (got >= 0) {
      count = static_cast<std::size_t>(got);
      return 0;
    }
    if (errno != EINTR) {
      count = 0;
      return errno;
    }
  }
}

}  // namespace terrain::posix
