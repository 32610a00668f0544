#ifndef TERRAIN_POSIX_SUBPROCESS_HPP_
#define TERRAIN_POSIX_SUBPROCESS_HPP_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "posix/signals.hpp"

namespace terrain::posix {

// How a start of a program went.
struct Spawned {
  pid_t pid = -1;  // of the program that started
  int error = 0;   // 0 once it started, or why it did not (errno)
  // When error is ENOENT because the "#!" line of the program names an
  // interpreter that is not there: that interpreter's name, as the line has
  // it; "" otherwise.
  std::string missingInterpreter;
};

// Starts the program args[0] with the arguments `args` (never through a
// shell's parsing), its standard output and standard error on `outputFd`,
// its standard input and process group this process's own, no signal held
// back and `atDefault` at their default actions. A file the system cannot
// execute is run by /bin/sh, as shells run one, only when it is a text
// script (no executable format, no NUL in its first line); the arguments
// then still reach it as they are.
Spawned spawnProgram(const std::vector<std::string>& args, int outputFd,
                     const SignalSet& atDefault);

// How a wait for a child went.
struct ChildEnd {
  int waitStatus = 0;   // as waitpid() gives it, once the child has ended
  int firstSignal = 0;  // the first of the signals waited for, or 0
  int error = 0;        // 0, or why the child could not be waited for
};

// Waits until the child `pid` has ended, taking every signal of `waited`
// (which must hold SIGCHLD, and which the caller holds back with
// BlockedSignals since before the child started) as it comes: each other
// than SIGCHLD is sent on to the child when `passOn` says so, and the first
// is noted in the result and, once sent on, told to `onFirst` (when set)
// while the child still runs. Returns once the child has been reaped, or
// with the error number when it cannot be waited for.
ChildEnd awaitChild(pid_t pid, const SignalSet& waited,
                    const std::function<bool(const SignalArrival&)>& passOn,
                    const std::function<void(int)>& onFirst = {});

// Returns the process group of the process `pid`, or -1 when it has none
// (it has ended and been reaped).
pid_t processGroupOf(pid_t pid);

// Returns this process's own process group.
pid_t ownProcessGroup();

// Returns true when this process leads its session: the one that a
// terminal's hang-up signals on its own.
bool leadsSession();

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_SUBPROCESS_HPP_
