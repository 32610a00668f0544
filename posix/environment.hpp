#ifndef TERRAIN_POSIX_ENVIRONMENT_HPP_
#define TERRAIN_POSIX_ENVIRONMENT_HPP_

namespace terrain::posix {

// Returns the process's environment as a program started now should get
// it: the null-terminated array of "NAME=value" strings that execve and
// posix_spawn take.
char** environment();

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_ENVIRONMENT_HPP_
