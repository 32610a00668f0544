#ifndef TERRAIN_POSIX_FAULT_GUARD_HPP_
#define TERRAIN_POSIX_FAULT_GUARD_HPP_

#include <signal.h>

#include <cstddef>

#include "posix/mapping.hpp"

namespace terrain::posix {

// Turns the bus error of a load from a mapping whose file was cut short into
// a failed load, for as long as it lives. While it lives SIGBUS has a
// handler; a SIGBUS that is not a guardedLoad's own fault (a load from
// anywhere else, a signal sent by a process) ends the process as the default
// action does. The disposition it replaced is put back when it goes.
// SIGBUS is unblocked meanwhile, should the process have been started with
// it blocked, which would turn the fault into the end of the process.
// SIGSEGV is left alone. Guards nest, each putting back what it replaced,
// so they go in the reverse order they came; all on the program's one
// thread.
class FaultGuard {
 public:
  // Installs the handler. error() tells whether that failed, in which case
  // nothing is guarded and a fault ends the process as it would anyway.
  FaultGuard() noexcept;
  FaultGuard(const FaultGuard&) = delete;
  FaultGuard& operator=(const FaultGuard&) = delete;
  ~FaultGuard();

  // Returns the error number of the failed installation, or 0.
  int error() const { return error_; }

 private:
  struct sigaction replaced_ {};
  bool wasBlocked_ = false;
  int error_ = 0;
};

// What guardedLoad returns for a byte it could not read.
inline constexpr int kFaultedLoad = -1;
// What guardedLoad returns for a zero byte that may lie past the end of a
// file cut short: only a read of the file can tell.
inline constexpr int kUnprovenZero = -2;

// Returns the byte at `offset` of `mapping` (0..255), with one load and no
// system call; kFaultedLoad when the offset lies beyond the mapping or the
// load raised a bus error because the file no longer reaches that far; and
// kUnprovenZero for a zero byte at or past `provenBytes` whose page holds
// only zeros after it. The kernel shows the rest of the page in which a file
// now ends as zeros rather than faulting, so such a zero may be no byte of
// the file at all; a zero before `provenBytes`, the length the caller last
// found the file to have, is taken as the file's own without a look at its
// page. Without a live FaultGuard, a fault ends the process.
int guardedLoad(const Mapping& mapping, std::size_t offset,
                std::size_t provenBytes = 0);

// Sets bytes[i] to what guardedLoad would return for offsets[i], for each i
// below `count`, with one jump buffer for the whole run rather than one a
// byte: the loads follow one another without waiting, so that their misses
// overlap. A fault costs that one byte, and the loads go on after it.
void guardedLoads(const Mapping& mapping, const std::size_t* offsets,
                  int* bytes, std::size_t count, std::size_t provenBytes = 0);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_FAULT_GUARD_HPP_
