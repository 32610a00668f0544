/*
 * Queries terminals through open descriptors and moves their foreground between process groups,
 * keeping no state between calls.
 */
#include "posix/terminal.hpp"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace terrain::posix {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::size_t terminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int foregroundTerminal() {
  for (const int fd : {STDIN_FILENO, STDERR_FILENO, STDOUT_FILENO}) {
    if (isTerminal(fd) && ::tcgetpgrp(fd) == ::getpgrp()) return fd;
  }
  return -1;
}

int setForegroundGroup(int fd, pid_t group) {
  // With SIGTTOU blocked, tcsetpgrp goes through from a background group; at its default action
  // the signal would stop this process instead.
  sigset_t ttou;
  ::sigemptyset(&ttou);
  ::sigaddset(&ttou, SIGTTOU);
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &ttou, &previous);
  // errno is taken before the mask is restored, since that call may change it.
  const int error = ::tcsetpgrp(fd, group) == 0 ? 0 : errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

int takeForeground(int fd) { return setForegroundGroup(fd, ::getpgrp()); }

}  // namespace terrain::posix
