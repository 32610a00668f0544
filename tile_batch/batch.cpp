#include "tile_batch/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tile_batch/builder_process.hpp"
#include "tile_batch/shell_words.hpp"
#include "tile_batch/sweep.hpp"
#include "tile_batch/sweep_start.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {
namespace {

constexpr std::string_view kDemDirectory = "DEM-3";

// Returns "tile_batch: cannot write standard output: <the system's reason>".
std::string lostOutputLine(int errorNumber) {
  return "tile_batch: cannot write standard output: " +
         std::string(std::strerror(errorNumber));
}

// Warns when <workBase>DEM-3 is not a directory: a mistyped work base
// would otherwise look like a clean run over an empty tree.
void checkWorkBase(const std::string& workBase, Console& console) {
  const std::string directory = workBase + std::string(kDemDirectory);
  struct stat status {};
  int reason = 0;
  if (::stat(directory.c_str(), &status) != 0) {
    reason = errno;
  } else if (!S_ISDIR(status.st_mode)) {
    reason = ENOTDIR;
  } else {
    return;
  }
  console.printNote("tile_batch: warning: " + displayWord(directory) +
                    " is not a directory (" + std::strerror(reason) +
                    "): no tile can be found there");
}

}  // namespace

void reportLostOutput(Console& console) {
  console.printNote(lostOutputLine(console.outputError()));
}

int runBatch(const CommandLine& command, Console& console) {
  SweepWalk walk;
  if (command.from) {
    const StartRefusal refusal = seekStart(*command.from, walk);
    if (refusal != StartRefusal::kNone) {
      console.printNote(refusalLine(*command.from, refusal));
      return kExitBatchFailure;
    }
  }
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    // Closed: no output could ever be seen, so no tile is worth building.
    console.printNote(lostOutputLine(errno));
    return kExitBatchFailure;
  }
  for (const std::string& extra : command.extras) {
    console.printNote("tile_batch: ignoring extra argument " +
                      displayWord(extra));
  }
  const Supervision supervision = Supervision::takeOver();
  checkWorkBase(command.workBase, console);
  const SweepOutcome outcome = runSweep(
      walk, command.workBase, command.outputBase, supervision, console);
  const BuildOutcome::End end = outcome.end.end;
  if (end == BuildOutcome::End::kOutputLost) reportLostOutput(console);
  // Like every note, the summary takes the place of the progress line.
  console.printNote(sweepSummary(outcome));
  if (end == BuildOutcome::End::kInterrupted) endBySignal(outcome.end.signal);
  return end == BuildOutcome::End::kDone ? EXIT_SUCCESS : kExitBatchFailure;
}

}  // namespace terrain
