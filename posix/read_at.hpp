#ifndef TERRAIN_POSIX_READ_AT_HPP_
#define TERRAIN_POSIX_READ_AT_HPP_

#include <sys/types.h>

#include <cstddef>

namespace terrain::posix {

// Reads up to `size` bytes at `offset` of the open file `fd` into `data`,
// in one positioned read (pread) that leaves the descriptor's file offset,
// which other processes may share, where it was; an interrupted read is
// tried again. Sets `count` to the bytes read, 0 at or past the end of the
// file. Returns 0, or the error number of the failed read: ESPIPE for a
// descriptor that cannot be positioned (a pipe, a socket), EINVAL for a
// negative offset.
int readAt(int fd, off_t offset, void* data, std::size_t size,
           std::size_t& count);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_READ_AT_HPP_
