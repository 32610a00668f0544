#ifndef TERRAIN_POSIX_MAPPING_HPP_
#define TERRAIN_POSIX_MAPPING_HPP_

#include <cstddef>

namespace terrain::posix {

// A read-only shared mapping of the start of an open file, unmapped when it
// goes. Its pages are the file's pages in the page cache, shared with every
// other reader and nothing copied: a load sees the file as it is at that
// moment, writes to it included. A load from a page the file no longer
// reaches (it was cut short after mapping) raises SIGBUS; guardedLoad of
// posix/fault_guard.hpp turns that into a failed read. The kernel's default
// read-ahead stands: on a cold page cache it reads the pages around a fault
// in one go, which serves scattered and clustered loads alike far better
// than a page at a time.
class Mapping {
 public:
  // Maps nothing.
  Mapping() noexcept;
  // Maps the first `length` bytes of the open file `fd`, which stays the
  // caller's, read-only and shared; the length may run past the file's end,
  // whose pages then fault as above. Maps nothing when `length` is 0 or the
  // file cannot be mapped (a pipe, a FIFO, a device, a lack of address
  // space): error() then says why.
  Mapping(int fd, std::size_t length) noexcept;
  Mapping(Mapping&& other) noexcept;
  Mapping& operator=(Mapping&& other) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping();

  // Returns true when bytes are mapped.
  bool valid() const { return data_ != nullptr; }

  // Returns the first mapped byte, or nullptr when nothing is mapped.
  const unsigned char* data() const { return data_; }

  // Returns the mapped length in bytes, 0 when nothing is mapped.
  std::size_t size() const { return size_; }

  // Returns the error number of the failed mapping, or 0.
  int error() const { return error_; }

  // Returns the size of the system's pages in bytes, the unit in which a
  // mapping is made and faults.
  std::size_t pageBytes() const { return pageBytes_; }

 private:
  // Unmaps what is mapped, if anything.
  void unmap() noexcept;

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  int error_ = 0;
  std::size_t pageBytes_;
};

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_MAPPING_HPP_
