#ifndef TERRAIN_POSIX_TERMINAL_HPP_
#define TERRAIN_POSIX_TERMINAL_HPP_

#include <sys/types.h>

#include <cstddef>

namespace terrain::posix {

// Returns true when the descriptor `fd` is open on a terminal; false for a
// file, a pipe, a closed descriptor or any other failure of the query.
bool isTerminal(int fd);

// Returns the width in columns of the terminal open on `fd`, read from the
// terminal now (a window resized mid-run reports its new width); 0 when
// `fd` is not a terminal or the terminal does not say.
std::size_t terminalColumns(int fd);

// Returns the first of standard input, standard error and standard output
// that is open on a terminal whose foreground process group is this
// process's own, as a job a shell runs in the foreground has; -1 when none
// is (no terminal, or a job in the background).
int foregroundTerminal();

// Makes the process group `group` the foreground group of the terminal open
// on `fd`, as a shell does for the job it runs; SIGTTOU, which a process
// outside the foreground group gets for that, is held back meanwhile.
// Returns 0, or the error number of the failed call.
int setForegroundGroup(int fd, pid_t group);

// Makes this process's own group the foreground group of the terminal open
// on `fd` again. Returns 0, or the error number of the failed call.
int takeForeground(int fd);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_TERMINAL_HPP_
