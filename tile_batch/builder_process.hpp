#ifndef TERRAIN_TILE_BATCH_BUILDER_PROCESS_HPP_
#define TERRAIN_TILE_BATCH_BUILDER_PROCESS_HPP_

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "posix/signals.hpp"
#include "tile_batch/build_outcome.hpp"

namespace terrain {

// The signals that, during a build, reach the builder first and end
// tile_batch only once the builder has ended; and, between builds, the
// signals that stop the run at the next bucket.
class Supervision {
 public:
  // Takes over from the signal state the process was started with. Every
  // catchable signal whose default action ends a process (SIGINT, SIGTERM,
  // SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
  // SIGVTALRM, SIGPROF, SIGPWR, SIGPOLL, SIGSTKFLT and the real-time
  // signals SIGRTMIN to SIGRTMAX) is supervised during builds unless
  // it was ignored: a parent that ignores one (nohup; a shell's background
  // job) means tile_batch and its builders to go on through it. Between
  // builds SIGINT, SIGTERM and SIGHUP, unless ignored, are caught and only
  // noted, for stopRequested(). SIGCHLD gets its default action, so that a
  // builder can always be waited for, and none of these signals is left
  // blocked.
  static Supervision takeOver();

  // Returns the supervised signals, SIGCHLD, SIGCONT and, unless ignored,
  // SIGTSTP: those waited for during a build, and those the builder starts
  // with at their default action.
  const posix::SignalSet& waited() const { return waited_; }

  // Returns the first of SIGINT, SIGTERM and SIGHUP that came while no
  // builder ran, or 0. Costs no system call, so the sweep asks at every
  // bucket.
  int stopRequested() const;

  // Holds the supervised signals back for the lifetime of the returned
  // object: one that comes meanwhile neither ends tile_batch nor is noted
  // for stopRequested(), but waits for runBuilder, which passes it on to
  // the builder. Taken before anything of a build is done, so that a stop
  // that came before is seen whole by stopRequested() and one that comes
  // after reaches the builder.
  posix::BlockedSignals hold() const;

 private:
  Supervision();

  posix::SignalSet waited_;
  // Where the stop signal handler notes what came; process-wide, as all
  // that a handler can reach is.
  const volatile std::sig_atomic_t* stop_ = nullptr;
};

// Returns true when the supervised signal `arrival`, which came during a
// build, is to be sent on to the builder's process group: the first of its
// number in the build (`passed` holds those sent on so far, and gets this
// one), and not one tile_batch raised itself, as its own write to a closed
// pipe raises SIGPIPE. The builder has a group of its own, so nothing sent
// to tile_batch, its group or its terminal reaches the builder otherwise,
// and one hang-up told twice (by a shell to its jobs, then by the terminal
// to its foreground group) reaches the builder once.
bool passesOn(const posix::SignalArrival& arrival, posix::SignalSet& passed);

// What a build tells its caller of while the builder runs.
struct BuilderEvents {
  // The first supervised signal of the build, sent on to the builder.
  std::function<void(int)> signalCame;
  // The builder stopped to use the terminal, which tile_batch, run in the
  // background, cannot lend it; it waits until tile_batch is brought to the
  // foreground.
  std::function<void()> terminalWanted;
};

// How a builder's run ended.
struct BuilderRun {
  BuildOutcome build;
  // The first supervised signal that came during the build, or the one of
  // a key typed while the builder held the terminal, which ends the run
  // once the builder has ended; 0 for none.
  int signal = 0;
};

// Starts the program args[0] with the arguments `args`, its standard output
// and standard error on `reportFd`, an empty signal mask and the default
// action for supervision.waited(), in a process group of its own, killed
// should tile_batch die first (on Linux); its standard input is
// tile_batch's own. A file the system cannot execute is run by /bin/sh only
// when it is a text script. Called under supervision.hold(). Waits until
// the builder has ended; each supervised signal meanwhile, or held back
// since before the start, reaches the builder's group once (see passesOn),
// the first also `events.signalCame`. A builder that stops to read or write
// the terminal is lent it, when tile_batch holds it in the foreground, for
// the rest of its build, and woken; keys typed there then reach the
// builder alone, and a builder that Ctrl-C or Ctrl-\ ends ends the run as
// that signal would. Returns the build kBuilt with the builder's wait
// status when it ran, for its report to decide, or kFailed with the line to
// print when it could not be started or waited for; and the signal that
// ends the run, if one came.
BuilderRun runBuilder(const std::vector<std::string>& args, int reportFd,
                      const Supervision& supervision,
                      const BuilderEvents& events);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_BUILDER_PROCESS_HPP_
