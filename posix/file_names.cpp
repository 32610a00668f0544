/*
 * Creates and removes names with one system call each, turning its outcome into 0 or errno.
 */
#include "posix/file_names.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace terrain::posix {

int createNewFile(const char* path, mode_t mode, Descriptor& file) {
  // O_EXCL makes the check for an existing name and the creation one atomic step.
  file = Descriptor(::open(
      path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
      mode));
  return file.valid() ? 0 : errno;
}

int removeName(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

}  // namespace terrain::posix
