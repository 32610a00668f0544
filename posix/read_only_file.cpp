#include "posix/read_only_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "posix/file_status.hpp"
#include "posix/read_at.hpp"
#include "posix/standard_streams.hpp"

namespace terrain::posix {
namespace {

// Returns 0 when `fd` is a regular file, setting `bytes` to its length, or
// why it cannot be read as one.
int regularFileError(int fd, std::int64_t& bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return ReadOnlyFile::kNotARegularFile;
  bytes = static_cast<std::int64_t>(status.st_size);
  return 0;
}

}  // namespace

int ReadOnlyFile::open(const std::string& path) {
  fd_.close();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
  // come.
  Descriptor fd(
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  // O_NONBLOCK stays set: it changes nothing for a regular file, whose
  // reads never wait for input, and clearing it would cost two calls at
  // every one-position lookup.
  int error = regularFileError(fd.get(), openedBytes_);
  // Opened while standard input or output was closed, the file would take
  // its number, and be read as input or written as output.
  if (error == 0) error = moveAboveStandardStreams(fd);
  if (error == 0) fd_ = std::move(fd);
  return error;
}

int ReadOnlyFile::size(std::int64_t& bytes) const {
  off_t size = 0;
  const int error = fileSize(fd_.get(), size);
  if (error == 0) bytes = static_cast<std::int64_t>(size);
  return error;
}

int ReadOnlyFile::readAt(std::uint64_t offset, void* data, std::size_t size,
                         std::size_t& count) const {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    count = 0;
    return EINVAL;
  }
  return posix::readAt(fd_.get(), static_cast<off_t>(offset), data, size,
                       count);
}

}  // namespace terrain::posix
