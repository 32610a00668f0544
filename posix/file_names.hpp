#ifndef TERRAIN_POSIX_FILE_NAMES_HPP_
#define TERRAIN_POSIX_FILE_NAMES_HPP_

#include <sys/types.h>

#include <string>
#include <string_view>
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
// Replaces the file `path` whole with `contents`: writes them to a new file
// beside it (`path` with ".tmp-<process id>" appended, and "-1", "-2"...
// after that while the name is taken, which is never removed; permissions
// 0666 less the umask), flushes it to the disk and renames it over `path`,
// so that a reader sees the old file or the new one, never a part. A
// symbolic link at `path` is replaced, never followed. Returns 0, or the
// error number of the step that failed, after removing the new file.
int replaceFile(const std::string& path, std::string_view contents);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_FILE_NAMES_HPP_
