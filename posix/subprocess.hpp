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
// its standard input this process's own, no signal held back and
// `atDefault` at their default actions, in a process group of its own, so
// that a signal sent to this process's group or typed at the terminal
// reaches this process alone. On Linux it is killed should this process
// die first, even by SIGKILL. A file the system cannot execute is run by
// /bin/sh, as shells run one, only when it is a text script (no executable
// format, no NUL in its first line); the arguments then still reach it as
// they are.
Spawned spawnProgram(const std::vector<std::string>& args, int outputFd,
                     const SignalSet& atDefault);

// How a wait for a child went.
struct ChildEnd {
  int waitStatus = 0;   // as waitpid() gives it, once the child has ended
  int firstSignal = 0;  // the first signal sent on to the child, or 0
  int error = 0;        // 0, or why the child could not be waited for
};

// What a wait for a child does as signals come and the child stops.
struct ChildWatch {
  // Says whether a signal that came is sent on to the child's group.
  std::function<bool(const SignalArrival&)> passOn;
  // Told of the first signal sent on, while the child still runs.
  std::function<void(int)> onFirst;
  // Told of the signal that stopped the child (SIGTTIN for a read of the
  // terminal from outside its foreground group); returns true to have the
  // child's group woken with SIGCONT. Asked again when this process is
  // woken by SIGCONT while the child stands stopped.
  std::function<bool(int)> onStop;
};

// Waits until the child `pid`, which leads its process group, has ended,
// taking every signal of `waited` (which must hold SIGCHLD and SIGCONT,
// and which the caller holds back with BlockedSignals since before the
// child started) as it comes: SIGTSTP, when `waited` holds it, stops the
// child's group and this process together until this process is woken,
// and then wakes the child's group; each other signal is sent on to the
// child's group when `watch.passOn` says so, and the first sent on is noted
// in the result and told to `watch.onFirst`. A stop of the child goes to
// `watch.onStop`. Returns once the child has been reaped, or with the
// error number when it cannot be waited for.
ChildEnd awaitChild(pid_t pid, const SignalSet& waited,
                    const ChildWatch& watch);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_SUBPROCESS_HPP_
