#ifndef TERRAIN_POSIX_DESCRIPTOR_HPP_
#define TERRAIN_POSIX_DESCRIPTOR_HPP_

// Every function of terrain::posix reports a failure the same way: by the
// error number (errno) of the call that failed, 0 meaning none, so that the
// caller can say why with the system's own reason (strerror).

namespace terrain::posix {

// Owns one open file descriptor and closes it when it goes, on every path
// out. It can be moved but not copied, so that each descriptor is closed
// exactly once.
class Descriptor {
 public:
  // Owns `fd`; a negative `fd` (such as a failed open's -1) owns nothing.
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }

  // Returns the descriptor, or a negative number when none is owned.
  int get() const { return fd_; }

  // Returns true when a descriptor is owned.
  bool valid() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it, and returns it.
  int release() noexcept;

  // Closes the descriptor now, if one is owned. Closing is not retried: on
  // an error the descriptor is gone all the same, so the error is let go;
  // a caller whose data depends on it checks its writes instead.
  void close() noexcept;

 private:
  int fd_;
};

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_DESCRIPTOR_HPP_
