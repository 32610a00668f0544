#ifndef TERRAIN_POSIX_FILE_STATUS_HPP_
#define TERRAIN_POSIX_FILE_STATUS_HPP_

#include <sys/types.h>

#include <string>

namespace terrain::posix {

// What a look at a name found.
enum class NameLook {
  kMissing,   // no such name, or a non-directory on the way to it
  kDangling,  // a symbolic link whose target is missing
  kThere,     // a name that is there, and leads somewhere if a link
  kFailed,    // the look itself failed
};

// Looks at the name `path` itself, not what it leads to (lstat): a symbolic
// link whose target is gone is kDangling, and only a link costs a second
// query, to follow it. Leaves the error number of the query that did not
// succeed in `errorNumber` for every result but kThere.
NameLook lookAtName(const char* path, int& errorNumber);

// Returns 0 when `path`, followed through any symbolic links, is a
// directory; ENOTDIR when it is something else; otherwise the error number
// of the query (ENOENT for a missing name).
int directoryError(const char* path);

// Returns true when the name `path` itself (never a link's target) is a
// directory; false when it is anything else or cannot be looked at.
bool isDirectoryName(const char* path);

// Sets `size` to the size in bytes of the open file `fd`. Returns 0, or the
// error number of the query, leaving `size` alone.
int fileSize(int fd, off_t& size);

// Returns 0 when `fd` is an open descriptor, or the error number that says
// why not (EBADF for a closed one).
int descriptorError(int fd);

// Returns true when `path`, followed through any symbolic links, is a
// regular file; false when it is anything else or cannot be looked at.
bool isRegularFile(const std::string& path);

// Returns true when the open descriptors `first` and `second` are the same
// regular file, as an input appended to its own output is; false when they
// are different files, either is no regular file, or either cannot be
// looked at.
bool isSameRegularFile(int first, int second);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_FILE_STATUS_HPP_
