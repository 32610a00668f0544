/*
 * Asks the system about a descriptor on each call, caching nothing, and turns failures into false
 * or 0.
 */
#include "posix/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace terrain::posix {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::size_t terminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace terrain::posix
