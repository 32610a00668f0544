/*
 * Answers questions about names and open descriptors from their metadata, without reading any
 * content. The call chosen settles how links count: lstat looks at the name itself, stat at what
 * it leads to, and fstat at a file already open.
 */
#include "posix/file_status.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace terrain::posix {
namespace {

// ENOTDIR counts as missing too: below a regular file "a", no name "a/b" can exist.
bool isMissing(int errorNumber) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR;
}

}  // namespace

NameLook lookAtName(const char* path, int& errorNumber) {
  struct stat status {};
  if (::lstat(path, &status) != 0) {
    errorNumber = errno;
    return isMissing(errorNumber) ? NameLook::kMissing : NameLook::kFailed;
  }
  // For a link, stat runs last, so errno below is the reason the target could not be reached.
  if (!S_ISLNK(status.st_mode) || ::stat(path, &status) == 0) {
    return NameLook::kThere;
  }
  errorNumber = errno;
  return isMissing(errorNumber) ? NameLook::kDangling : NameLook::kFailed;
}

int directoryError(const char* path) {
  struct stat status {};
  if (::stat(path, &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

bool isDirectoryName(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int fileSize(int fd, off_t& size) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  size = status.st_size;
  return 0;
}

int descriptorError(int fd) { return ::fcntl(fd, F_GETFD) < 0 ? errno : 0; }

bool isSameRegularFile(int first, int second) {
  struct stat a {};
  struct stat b {};
  // Inode numbers are unique only within one device, so both are compared; checking the type of
  // one file is enough once they match.
  return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 &&
         S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace terrain::posix
