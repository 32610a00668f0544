#include "posix/fault_guard.hpp"

#include <setjmp.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

namespace terrain::posix {
namespace {

// A guarded load under way: the bytes it may fault on, and where the
// handler resumes it.
struct ActiveLoad {
  std::uintptr_t begin;
  std::uintptr_t end;
  sigjmp_buf resume;
};

// The guarded load under way, or none. A signal handler can reach no object
// but one of static storage, so this is mutable and static, as the programs
// let only the state of a signal handler be: a lock-free atomic (safe to
// read in a handler), pointing into guardedLoad's frame only while its load
// runs, and null at every other moment.
std::atomic<ActiveLoad*> activeLoad{nullptr};
static_assert(std::atomic<ActiveLoad*>::is_always_lock_free,
              "the handler reads the pointer without a lock");

// Resumes the guarded load that faulted on its own bytes; any other SIGBUS
// gets the default action, at once.
extern "C" void onBusError(int signal, siginfo_t* info, void* /*context*/) {
  ActiveLoad* const load = activeLoad.load(std::memory_order_relaxed);
  // A fault has a positive code; a signal sent by a process has none.
  if (load != nullptr && info->si_code > 0) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (address >= load->begin && address < load->end) {
      // The frame left holds nothing to destroy: guardedLoad's own.
      siglongjmp(load->resume, 1);
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  static_cast<void>(sigaction(signal, &fallback, nullptr));
  // The handler runs with the signal unblocked (SA_NODEFER), so this ends
  // the process before it returns, for a fault and a sent signal alike.
  static_cast<void>(raise(signal));
}

}  // namespace

FaultGuard::FaultGuard() noexcept {
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  // Unblocked in the handler: leaving it by siglongjmp then restores no
  // signal mask, so sigsetjmp need not save one, which would cost a system
  // call at every load.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &replaced_) != 0) {
    error_ = errno;
    return;
  }
  // A fault on a blocked signal is never delivered: the kernel ends the
  // process instead.
  sigset_t busError;
  sigemptyset(&busError);
  sigaddset(&busError, SIGBUS);
  sigset_t before;
  if (sigprocmask(SIG_UNBLOCK, &busError, &before) != 0) {
    error_ = errno;
    static_cast<void>(sigaction(SIGBUS, &replaced_, nullptr));
    return;
  }
  wasBlocked_ = sigismember(&before, SIGBUS) == 1;
}

FaultGuard::~FaultGuard() {
  if (error_ != 0) return;
  if (wasBlocked_) {
    sigset_t busError;
    sigemptyset(&busError);
    sigaddset(&busError, SIGBUS);
    static_cast<void>(sigprocmask(SIG_BLOCK, &busError, nullptr));
  }
  static_cast<void>(sigaction(SIGBUS, &replaced_, nullptr));
}

namespace {

// Returns kUnprovenZero when the zero byte at `offset` of `mapping` has
// only zeros after it in its page, and 0 otherwise. Cut short within a
// page, a file shows the rest of that page as zeros instead of faulting. A
// byte that is not zero after this one, in its page, proves the file
// reaches past it; patterned or varied data has one within a few bytes.
int zeroOrUnproven(const Mapping& mapping, std::size_t offset) {
  const unsigned char* const data = mapping.data();
  const std::size_t page = offset / mapping.pageBytes();
  const std::size_t pageEnd =
      std::min(mapping.size(), (page + 1) * mapping.pageBytes());
  const unsigned char* const rest = data + offset + 1;
  const unsigned char* const restEnd = data + pageEnd;
  return std::find_if(rest, restEnd, [](unsigned char c) { return c != 0; }) ==
                 restEnd
             ? kUnprovenZero
             : 0;
}

// A run of loads under way: what guardedLoads was given, and how far it
// has come.
struct LoadRun {
  const Mapping& mapping;
  const std::size_t* offsets;
  int* bytes;
  std::size_t count;
  std::size_t provenBytes;
  // The load under way. Volatile: the handler's jump leaves the frame that
  // reads it as it was at sigsetjmp.
  volatile std::size_t at;
};

// Loads the bytes of `run` from run.at on, setting run.at before each load.
// Out of line, so that its locals lie in no frame the handler jumps into.
[[gnu::noinline]] void loadBytes(LoadRun& run) {
  const unsigned char* const data = run.mapping.data();
  const std::size_t size = run.mapping.size();
  for (std::size_t i = run.at; i < run.count; ++i) {
    run.at = i;
    const std::size_t offset = run.offsets[i];
    // No load waits for the one before it, so the processor overlaps
    // their misses.
    int byte = offset < size
                   ? *static_cast<const volatile unsigned char*>(data + offset)
                   : kFaultedLoad;
    if (byte == 0 && offset >= run.provenBytes) {
      byte = zeroOrUnproven(run.mapping, offset);
    }
    run.bytes[i] = byte;
  }
}

// Loads the bytes of `run` from run.at on, under one jump buffer, until a
// load faults. Returns the index after the last byte loaded, the faulted
// one included, which is then kFaultedLoad.
std::size_t loadUntilFault(LoadRun& run) {
  // Left uninitialised but for the range: clearing the jump buffer's 200
  // bytes at every run would cost more than a short run's loads.
  ActiveLoad load;
  load.begin = reinterpret_cast<std::uintptr_t>(run.mapping.data());
  load.end = load.begin + run.mapping.size();
  if (sigsetjmp(load.resume, 0) != 0) {
    activeLoad.store(nullptr, std::memory_order_relaxed);
    const std::size_t faulted = run.at;
    run.bytes[faulted] = kFaultedLoad;
    return faulted + 1;
  }
  activeLoad.store(&load, std::memory_order_relaxed);
  // The fences keep the compiler from moving the loads out from between the
  // two stores, which the handler reads.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  loadBytes(run);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  activeLoad.store(nullptr, std::memory_order_relaxed);
  return run.count;
}

}  // namespace

// The run writes the bytes through its own copy of the pointer, which the
// check cannot follow.
// NOLINTBEGIN(readability-non-const-parameter)
void guardedLoads(const Mapping& mapping, const std::size_t* offsets,
                  int* bytes, std::size_t count, std::size_t provenBytes) {
  LoadRun run{mapping, offsets, bytes, count, provenBytes, 0};
  while (run.at < count) run.at = loadUntilFault(run);
}
// NOLINTEND(readability-non-const-parameter)

int guardedLoad(const Mapping& mapping, std::size_t offset,
                std::size_t provenBytes) {
  int byte = kFaultedLoad;
  guardedLoads(mapping, &offset, &byte, 1, provenBytes);
  return byte;
}

}  // namespace terrain::posix
