#include "posix/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "posix/standard_streams.hpp"

namespace terrain::posix {

int openInputFile(const std::string& path, Descriptor& fd) {
  fd = Descriptor(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  struct stat status {};
  int error = 0;
  if (::fstat(fd.get(), &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    // Read, a directory fails only at the first read, with a reason that
    // names no file.
    error = EISDIR;
  } else {
    error = moveAboveStandardStreams(fd);
  }
  if (error != 0) fd.close();
  return error;
}

}  // namespace terrain::posix
