#ifndef TERRAIN_POSIX_INPUT_FILE_HPP_
#define TERRAIN_POSIX_INPUT_FILE_HPP_

#include <string>

#include "posix/descriptor.hpp"

namespace terrain::posix {

// Opens the file at `path` to be read from start to end, as a program reads
// an input named in place of standard input: a regular file, a FIFO or a
// device, never a directory (EISDIR). The descriptor is closed on exec and
// never takes the number of a standard stream. Returns 0 with `fd` holding
// it, or the error number of the call that failed, with `fd` holding none.
int openInputFile(const std::string& path, Descriptor& fd);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_INPUT_FILE_HPP_
