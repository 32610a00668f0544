/*
 * Words a failed build for a reader, from the failure line stored in its outcome or from the raw
 * wait status of its builder.
 */
#include "tile_batch/build_outcome.hpp"

#include <signal.h>
#include <sys/wait.h>

#include "posix/signals.hpp"

namespace terrain {
std::string failureReason(const BuildOutcome& outcome) {
  // The test of ran() also guards the dereference of waitStatus below: without a status the stored
  // line is returned as it is, even when empty.
  if (!outcome.failure.empty() || !outcome.ran()) return outcome.failure;
  std::string reason =
      "its report holds no success line; " + builderEnding(*outcome.waitStatus);
  if (outcome.successCameLate) {
    reason +=
        "; the success line came only after the builder had ended, from a "
        "process it left behind, which never speaks for a tile: a builder "
        "that tees its output must wait for its tee before it exits";
  }
  return reason;
}

std::string builderEnding(int waitStatus) {
  // WEXITSTATUS and WTERMSIG are meaningful only once the matching WIF test has held.
  if (WIFEXITED(waitStatus)) {
    return "builder exited with status " +
           std::to_string(WEXITSTATUS(waitStatus));
  }
  if (WIFSIGNALED(waitStatus)) {
    std::string text =
        "builder killed by " + posix::signalName(WTERMSIG(waitStatus));
#ifdef WCOREDUMP
    if (WCOREDUMP(waitStatus)) text += " (core dumped)";
#endif
    return text;
  }
  return "builder ended with wait status " + std::to_string(waitStatus);
}

}  // namespace terrain
