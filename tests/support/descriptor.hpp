#ifndef TERRAIN_TESTS_SUPPORT_DESCRIPTOR_HPP_
#define TERRAIN_TESTS_SUPPORT_DESCRIPTOR_HPP_

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace terrain::testing_support {

// An open file descriptor of a test, closed when the object goes, so that an
// assertion that ends the test early leaves nothing open.
class Descriptor {
 public:
  // Opens `path` with `flags`; a file it creates gets mode 0600. get() is
  // negative when the file cannot be opened.
  Descriptor(const std::string& path, int flags)
      : fd_(::open(path.c_str(), flags | O_CLOEXEC, kMode)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }

  // Returns the descriptor, or a negative number when none is open.
  int get() const { return fd_; }

  // Closes the descriptor now.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static constexpr mode_t kMode = 0600;
  int fd_;
};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_DESCRIPTOR_HPP_
