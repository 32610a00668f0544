#include "posix/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace terrain::posix {

int moveAboveStandardStreams(Descriptor& fd) {
  if (!fd.valid() || fd.get() >= kFirstFreeDescriptor) return 0;
  Descriptor moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, kFirstFreeDescriptor));
  const int error = moved.valid() ? 0 : errno;
  fd = std::move(moved);
  return error;
}

int closeStandardOutput() {
  // Retrying after EINTR could close a descriptor opened meanwhile; Linux
  // has closed it all the same.
  if (::close(STDOUT_FILENO) == 0 || errno == EBADF || errno == EINTR) {
    return 0;
  }
  return errno;
}

}  // namespace terrain::posix
