#include "posix/file_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "posix/write_all.hpp"

namespace terrain::posix {

int createNewFile(const char* path, mode_t mode, Descriptor& file) {
  // O_EXCL makes the check for an existing name and the creation one atomic step.
  file = Descriptor(::open(
      path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
      mode));
  return file.valid() ? 0 : errno;
}

int removeName(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

namespace {

// Owns one open directory stream.
class DirectoryStream {
 public:
  explicit DirectoryStream(const char* path) : stream_(::opendir(path)) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (stream_ != nullptr) ::closedir(stream_);
  }
  DIR* get() const { return stream_; }

 private:
  DIR* stream_;
};

bool isDotOrDotDot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Permissions of a replaced file before the umask: those of any file a
// program creates for its user to read.
constexpr mode_t kReplacedFileMode = 0666;

// Names tried for the new file beside the one replaced: a name already
// taken is never removed, since it may be a file of the user's.
constexpr int kFreshNames = 8;

// Writes `contents` to the new file `file`, flushes it to the disk and
// closes it. Returns 0 or the error number of the step that failed.
int writeAndClose(Descriptor& file, std::string_view contents) {
  int error = writeAll(file.get(), contents);
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  // A file system may report a failed write only at the close.
  if (::close(file.release()) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int directoryNames(const char* path, std::vector<std::string>& names) {
  names.clear();
  const DirectoryStream directory(path);
  if (directory.get() == nullptr) return errno;
  for (;;) {
    // readdir tells an error from the end only through errno.
    errno = 0;
    // cppcheck-suppress readdirCalled ; readdir_r is deprecated, and each
    // stream is read by one thread, its only reader.
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) break;
    if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
  }
  const int error = errno;
  if (error != 0) names.clear();
  return error;
}

int replaceFile(const std::string& path, std::string_view contents) {
  const std::string stem = path + ".tmp-" + std::to_string(::getpid());
  std::string fresh = stem;
  Descriptor file;
  int error = EEXIST;
  for (int attempt = 1; attempt <= kFreshNames && error == EEXIST; ++attempt) {
    error = createNewFile(fresh.c_str(), kReplacedFileMode, file);
    if (error == EEXIST) fresh = stem + "-" + std::to_string(attempt);
  }
  if (error != 0) return error;
  error = writeAndClose(file, contents);
  if (error == 0 && std::rename(fresh.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) removeName(fresh.c_str());
  return error;
}

}  // namespace terrain::posix
