#include "posix/environment.hpp"

// POSIX has programs declare it themselves; glibc's <unistd.h> does only
// under _GNU_SOURCE. This is the program's only declaration of it.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace terrain::posix {

char** environment() { return environ; }

}  // namespace terrain::posix
