#ifndef TERRAIN_POSIX_PIPE_HPP_
#define TERRAIN_POSIX_PIPE_HPP_

#include "posix/descriptor.hpp"

namespace terrain::posix {

// The two ends of a pipe, each closed when it goes.
struct Pipe {
  Descriptor readEnd;
  Descriptor writeEnd;
};

// Makes a pipe whose ends are closed in programs started later (close on
// exec), into `pipe`. Returns 0, or the error number of the failed call, in
// which case `pipe` owns nothing.
int makePipe(Pipe& pipe);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_PIPE_HPP_
