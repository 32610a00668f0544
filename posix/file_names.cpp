#include "posix/file_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace terrain::posix {

int createNewFile(const char* path, mode_t mode, Descriptor& file) {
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

}  // namespace terrain::posix
