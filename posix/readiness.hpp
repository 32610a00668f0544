#ifndef TERRAIN_POSIX_READINESS_HPP_
#define TERRAIN_POSIX_READINESS_HPP_

#include <chrono>

namespace terrain::posix {

// Returns true when `error`, the error number of a read or write, says that
// a non-blocking descriptor had no input, or no room, at that moment
// (EAGAIN or EWOULDBLOCK).
bool wouldBlock(int error);

// Waits, without a time limit, until the descriptor `fd` that a read or
// write found not ready (wouldBlock) is ready again: for input when
// `forInput`, for output otherwise. A descriptor left non-blocking by
// whoever passed it so waits as a blocking one would. Returns nothing:
// should the wait fail, the next read or write says why.
void awaitReady(int fd, bool forInput);

// Returns true when a read of `fd` would wait for input now: nothing has
// arrived yet on a pipe, socket or terminal, and the writer has not closed
// it. A file always has input to read (or its end), and so does a
// descriptor that cannot be polled: false, as when the poll fails.
bool wouldWaitForInput(int fd);

// Waits for `duration`, the whole of it even when a signal handler runs
// meanwhile.
void sleepFor(std::chrono::milliseconds duration);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_READINESS_HPP_
