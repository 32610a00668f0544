#ifndef TERRAIN_POSIX_READ_ONLY_FILE_HPP_
#define TERRAIN_POSIX_READ_ONLY_FILE_HPP_

#include <cstddef>
#include <cstdint>
#include <string>

#include "posix/descriptor.hpp"

namespace terrain::posix {

// A regular file open for reading by offset, never by a stream position: a
// data file that a program looks into at places of its own choosing.
class ReadOnlyFile {
 public:
  // What open returns for a name that opened but is a FIFO, a socket or a
  // device: no byte of it lies at an offset, and reading it could wait
  // without end. It is no error number of the system's.
  static constexpr int kNotARegularFile = -1;

  // Makes an object that holds no file: every read of it fails with EBADF.
  ReadOnlyFile() = default;

  // Opens the file at `path` for reading, without ever waiting: a FIFO
  // without a writer, or a device that would block, is refused at once. The
  // descriptor is closed on exec and never takes the number of a standard
  // stream, even when one of them is closed. Returns 0; EISDIR for a
  // directory, kNotARegularFile for a FIFO, socket or device, or the error
  // number of the call that failed, and then the object holds no file.
  int open(const std::string& path);

  // Returns true when the object holds an open file.
  bool isOpen() const { return fd_.valid(); }

  // Returns the open descriptor, or a negative number when none is held.
  int descriptor() const { return fd_.get(); }

  // Sets `bytes` to the file's length as it is now. Returns 0, or the error
  // number of the failed status query (EBADF when no file is held).
  int size(std::int64_t& bytes) const;

  // Returns the file's length when it was opened, as open() found it with
  // no further system call; -1 when no file is held.
  std::int64_t openedBytes() const { return fd_.valid() ? openedBytes_ : -1; }

  // Reads up to `size` bytes at `offset` into `data` in one positioned read,
  // as posix::readAt does, leaving the file offset where it was; an offset
  // beyond what the system can position to fails with EINVAL. Sets `count`
  // to the bytes read, 0 at or past the end of the file. Returns 0 or the
  // error number of the failed read.
  int readAt(std::uint64_t offset, void* data, std::size_t size,
             std::size_t& count) const;

 private:
  Descriptor fd_;
  std::int64_t openedBytes_ = -1;
};

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_READ_ONLY_FILE_HPP_
