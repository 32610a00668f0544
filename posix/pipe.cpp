/*
 * Creates both ends in one pipe2 call, so neither is ever open without its close-on-exec flag.
 */
#include "posix/pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace terrain::posix {

int makePipe(Pipe& pipe) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    // Saved first, since closing may change errno.
    const int error = errno;
    pipe.readEnd.close();
    pipe.writeEnd.close();
    return error;
  }
  pipe.readEnd = Descriptor(ends[0]);
  pipe.writeEnd = Descriptor(ends[1]);
  return 0;
}

}  // namespace terrain::posix
