#include "posix/mapping.hpp"

#include <sys/mman.h>

#include <cerrno>
#include <utility>

namespace terrain::posix {

Mapping::Mapping(int fd, std::size_t length) noexcept {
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
      error_(std::exchange(other.error_, 0)) {}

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

int Mapping::advise(MappingAccess access) const {
  if (data_ == nullptr) return 0;
  const int advice =
      access == MappingAccess::kRandom ? MADV_RANDOM : MADV_NORMAL;
  // madvise takes a non-const pointer but changes no byte for this advice.
  if (::madvise(const_cast<unsigned char*>(data_), size_, advice) != 0) {
    return errno;
  }
  return 0;
}

void Mapping::unmap() noexcept {
  if (data_ == nullptr) return;
  // munmap fails only for an address range that was never mapped, which
  // this type never holds; nothing could be done about it here anyway.
  static_cast<void>(::munmap(const_cast<unsigned char*>(data_), size_));
  data_ = nullptr;
  size_ = 0;
}

}  // namespace terrain::posix
