#include "posix/standard_streams.hpp"

#include <fcntl.h>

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

}  // namespace terrain::posix
