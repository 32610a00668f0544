#include "posix/mapping.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace terrain::posix {

namespace {

// Returns the size of the system's pages in bytes.
std::size_t systemPageBytes() {
  return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

Mapping::Mapping() noexcept : pageBytes_(systemPageBytes()) {}

Mapping::Mapping(int fd, std::size_t length) noexcept
    : pageBytes_(systemPageBytes()) {
  // mmap refuses a length of 0 with EINVAL; an empty mapping is simply none.
  if (length == 0) return;
  void* const address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    error_ = errno;
    return;
  }
  data_ = static_cast<const unsigned char*>(address);
  size_ = length;
}

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      error_(std::exchange(other.error_, 0)),
      pageBytes_(other.pageBytes_) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

Mapping::~Mapping() { unmap(); }

void Mapping::unmap() noexcept {
  if (data_ == nullptr) return;
  // munmap fails only for an address range that was never mapped, which
  // this type never holds; nothing could be done about it here anyway.
  static_cast<void>(::munmap(const_cast<unsigned char*>(data_), size_));
  data_ = nullptr;
  size_ = 0;
}

}  // namespace terrain::posix
