/*
 * Tells a descriptor that is not ready from a real failure, and waits for it in poll.
 */
#include "posix/readiness.hpp"

#include <poll.h>

#include <cerrno>

namespace terrain::posix {
namespace {

constexpr int kNoTimeout = -1;

}  // namespace

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void awaitReady(int fd, bool forInput) {
  pollfd ready{fd, static_cast<short>(forInput ? POLLIN : POLLOUT), 0};
  // A signal may end the wait early, so a caller must expect to find the descriptor not ready
  // again.
  static_cast<void>(::poll(&ready, 1, kNoTimeout));
}

}  // namespace terrain::posix
