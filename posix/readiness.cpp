/*
 * Builds waiting on poll and nanosleep, with interruptions handled here or left to the caller's
 * retry.
 */
#include "posix/readiness.hpp"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace terrain::posix {
namespace {

constexpr int kNoTimeout = -1;
constexpr int kNoWait = 0;

}  // namespace

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void awaitReady(int fd, bool forInput) {
  pollfd ready{fd, static_cast<short>(forInput ? POLLIN : POLLOUT), 0};
  // An interrupted poll returns early; the caller's next read or write then finds the descriptor
  // not ready and waits again.
  static_cast<void>(::poll(&ready, 1, kNoTimeout));
}

bool wouldWaitForInput(int fd) {
  pollfd ready{fd, POLLIN, 0};
  int count = 0;
  do {
    count = ::poll(&ready, 1, kNoWait);
  } while (count < 0 && errno == EINTR);
  // A closed writer or an error makes the count positive, so neither is taken for waiting.
  return count == 0;
}

void sleepFor(std::chrono::milliseconds duration) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(duration);
  // 1500 ms becomes 1 s and 500000000 ns.
  timespec left{};
  left.tv_sec = static_cast<time_t>(seconds.count());
  left.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds)
          .count());
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace terrain::posix
