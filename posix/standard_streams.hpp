#ifndef TERRAIN_POSIX_STANDARD_STREAMS_HPP_
#define TERRAIN_POSIX_STANDARD_STREAMS_HPP_

#include <unistd.h>

#include "posix/descriptor.hpp"

namespace terrain::posix {

// The lowest descriptor that is none of standard input, output and error.
// Those three keep their numbers even when a parent left one closed, so a
// file a program opens for itself must never take one of them: it would be
// read as input or written as output.
inline constexpr int kFirstFreeDescriptor = STDERR_FILENO + 1;

// Moves `fd` to the lowest free number from kFirstFreeDescriptor on, close
// on exec, when it holds one of the standard streams' numbers; leaves it as
// it is otherwise. Returns 0, or the error number of the failed move, after
// which `fd` is closed and owns nothing.
int moveAboveStandardStreams(Descriptor& fd);

// Closes standard output, the last step of a program that wrote to it: a
// file system may report a failed write only then. Returns 0, also when
// standard output was never open (its writes have failed already), or the
// error number of the failed close.
int closeStandardOutput();

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_STANDARD_STREAMS_HPP_
