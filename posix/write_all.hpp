#ifndef TERRAIN_POSIX_WRITE_ALL_HPP_
#define TERRAIN_POSIX_WRITE_ALL_HPP_

#include <string_view>

namespace terrain::posix {

// Writes all of `text` to the open descriptor `fd`, in as few writes as the
// descriptor takes. An interrupted write (EINTR) is tried again and a
// partial one carried on; a descriptor left non-blocking by whoever passed
// it is waited on (poll) while full, as a blocking one would wait, so that
// a slow reader loses nothing. Returns 0, or the error number of the write
// that failed (EIO for a write that wrote nothing); after a failure how much
// of `text` was written is unknown.
int writeAll(int fd, std::string_view text);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_WRITE_ALL_HPP_
