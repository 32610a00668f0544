#ifndef TERRAIN_TILE_BATCH_BUILD_OUTCOME_HPP_
#define TERRAIN_TILE_BATCH_BUILD_OUTCOME_HPP_

#include <string>

namespace terrain {

// How a build ended, and with it the sweep when the sweep stops there. The
// builder's supervision makes it (the builder started or not, how it ended,
// a signal meanwhile), the build step completes it from the report, and the
// sweep carries it unchanged to the closing summary, which says why.
struct BuildOutcome {
  enum class End {
    kDone,         // the tile was built; for a sweep, every bucket visited
    kFailed,       // the tile was not built: see reason
    kUnchecked,    // the tile's elevation files could not be checked: reason
    kOutputLost,   // a line could not be written to standard output
    kInterrupted,  // a supervised signal came: see signal, duringBuild
  };
  End end = End::kDone;
  // Why, in the words printed for it: "Cannot start builder ./construct:
  // No such file or directory", "Cannot check <path>: <reason>", or how a
  // builder whose report holds no success line ended. For a builder that
  // ran, how it ended ("builder exited with status 0") even when kDone.
  std::string reason;
  int signal = 0;            // the supervised signal of kInterrupted
  bool duringBuild = false;  // kInterrupted while a builder ran
};

// Returns how a builder ended, from its wait status: "builder exited with
// status 3", "builder killed by SIGKILL", with " (core dumped)" after a
// signal that left a core file.
std::string builderEnding(int waitStatus);

// Returns the name of `signal`, such as "SIGQUIT", a real-time signal
// counted from the nearer end of its range as kill -l does ("SIGRTMIN+1",
// "SIGRTMAX-2"), or "signal 42" for one without a name here.
std::string signalName(int signal);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_BUILD_OUTCOME_HPP_
