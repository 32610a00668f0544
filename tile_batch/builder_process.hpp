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

  // Returns the supervised signals and SIGCHLD: those waited for during a
  // build, and those the builder starts with at their default action.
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

// Where the builder stands as a signal comes.
struct SignalScene {
  bool builderInOurGroup;  // it shares tile_batch's process group
  bool leadsSession;       // tile_batch leads its session
};

// Returns true when the signal `arrival` tells of reached tile_batch alone,
// so that the builder gets it only when tile_batch passes it on: one sent
// to tile_batch by kill() or the like, a timer's or a resource limit's
// (SIGALRM, SIGXCPU, SIGPROF, ...), a terminal's hang-up when tile_batch
// leads the session, and Ctrl-C or Ctrl-\ from the terminal when the
// builder left tile_batch's process group. Returns false for what the
// terminal sent to its whole foreground group, the builder included.
bool reachedTileBatchAlone(const posix::SignalArrival& arrival,
                           const SignalScene& scene);

// Starts the program args[0] with the arguments `args`, its standard output
// and standard error on `reportFd`, an empty signal mask and the default
// action for supervision.waited(); its standard input and process group are
// tile_batch's own. A file the system cannot execute is run by /bin/sh only
// when it is a text script. Called under supervision.hold(). Waits until the
// builder has ended; a supervised signal meanwhile, or one held back since
// before the start, reaches the builder once (passed on unless it reached
// the builder itself: see reachedTileBatchAlone), the first one also to
// `onSignal` (when set) while the builder still runs, and it is reported
// once the builder has ended. Returns kBuilt with the builder's wait status
// when it ran, for its report to decide; kFailed with the line to print
// when it could not be started or waited for; kInterrupted, with the wait
// status, for a supervised signal during the build.
BuildOutcome runBuilder(const std::vector<std::string>& args, int reportFd,
                        const Supervision& supervision,
                        const std::function<void(int)>& onSignal);

// Ends the process by `signal`, with its default action, as a process that
// never caught it would end.
[[noreturn]] void endBySignal(int signal);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_BUILDER_PROCESS_HPP_
