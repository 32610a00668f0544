#ifndef TERRAIN_POSIX_FILE_NAMES_HPP_
#define TERRAIN_POSIX_FILE_NAMES_HPP_

#include <sys/types.h>

#include <string>
#include <vector>

#include "posix/descriptor.hpp"

namespace terrain::posix {

// Creates a new regular file `path` with the permissions `mode` (less the
// umask), open for reading and writing and closed on exec, into `file`.
// Never writes through what is already there: a name that exists, a
// symbolic link included, fails with EEXIST. Returns 0, or the error number
// of the failed creation, leaving `file` owning nothing.
int createNewFile(const char* path, mode_t mode, Descriptor& file);

// Removes the name `path` itself, never what a symbolic link leads to.
// Returns 0, or the error number of the failed removal (ENOENT when there
// was no such name; EISDIR, or EPERM as POSIX allows, for a directory).
int removeName(const char* path);

// Reads the names in the directory `path`, "." and ".." left out, into
// `names`, in the order the system gives them. Returns 0, or the error
// number of the failed opening or reading (ENOENT for a missing directory,
// ENOTDIR for another file, EACCES for one that cannot be read), leaving
// `names` empty then.
int directoryNames(const char* path, std::vector<std::string>& names);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_FILE_NAMES_HPP_
