/*
 * Passes a descriptor number on by leaving -1 behind, so that at most one object closes it.
 */
#include "posix/descriptor.hpp"

#include <unistd.h>

namespace terrain::posix {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this test, a self-assignment would close the descriptor it has to keep.
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Descriptor::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Descriptor::close() noexcept {
  if (fd_ >= 0) static_cast<void>(::close(fd_));
  fd_ = -1;
}

}  // namespace terrain::posix
