#ifndef TERRAIN_TILE_BATCH_BUILDER_PROCESS_HPP_
#define TERRAIN_TILE_BATCH_BUILDER_PROCESS_HPP_

#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace terrain {

// The signals that, during a build, reach the builder first and end
// tile_batch only once the builder has ended.
class Supervision {
 public:
  // Takes over from the signal state the process was started with. SIGINT,
  // SIGTERM and SIGHUP are supervised unless they were ignored: a parent
  // that ignores them (nohup; a shell's background job) means tile_batch and
  // its builders to go on through them. SIGCHLD gets its default action, so
  // that a builder can always be waited for, and none of these signals is
  // left blocked.
  static Supervision takeOver();

  // Returns the supervised signals and SIGCHLD: those waited for during a
  // build, and those the builder starts with at their default action.
  const sigset_t& waited() const { return waited_; }

 private:
  Supervision();

  sigset_t waited_{};
};

// How one run of the builder ended.
struct BuilderRun {
  enum class End {
    kEnded,         // it ran and has ended, by itself or by a signal
    kNotStarted,    // it could not be started: see error, interpreter
    kNotWaitedFor,  // waiting for it failed: see error
    kInterrupted,   // tile_batch was told to stop: see signal
  };
  End end = End::kEnded;
  int error = 0;
  // A script's "#!" interpreter that does not exist, when that is why the
  // builder could not be started.
  std::string interpreter;
  // The supervised signal that came during the build. The builder has got
  // it too (unless it came from the terminal, which sends it to both) and
  // has ended.
  int signal = 0;
};

// Called while a builder runs; returns how long the wait may go on before
// the next call, or nothing when it need not be called again.
using WaitTick =
    std::function<std::optional<std::chrono::steady_clock::duration>()>;

// Starts the program args[0] with the arguments `args`, its standard output
// and standard error on `reportFd`, an empty signal mask and the default
// action for supervision.waited(); its standard input and process group are
// tile_batch's own. A file the system cannot execute is run by /bin/sh only
// when it is a text script. Waits until the builder has ended, calling
// `tick` (when set) on the way; a supervised signal meanwhile is passed on
// to the builder, and reported once the builder has ended.
BuilderRun runBuilder(const std::vector<std::string>& args, int reportFd,
                      const Supervision& supervision, const WaitTick& tick);

// Ends the process by `signal`, with its default action, as a process that
// never caught it would end.
[[noreturn]] void endBySignal(int signal);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_BUILDER_PROCESS_HPP_
