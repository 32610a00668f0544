#include "posix/readiness.hpp"

#include <poll.h>

#include <cerrno>

namespace terrain::posix {
namespace {

constexpr int kNoTimeout = -1;
constexpr int kNoWait = 0;

}  // namespace

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void awaitReady(int fd, bool forInput) {
  pollfd ready{fd, static_cast<short>(forInput ? POLLIN : POLLOUT), 0};
  static_cast<void>(::poll(&ready, 1, kNoTimeout));
}

bool wouldWaitForInput(int fd) {
  pollfd ready{fd, POLLIN, 0};
  int count = 0;
  do {
    count = ::poll(&ready, 1, kNoWait);
  } while (count < 0 && errno == EINTR);
  return count == 0;
}

}  // namespace terrain::posix
