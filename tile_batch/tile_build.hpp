#ifndef TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
#define TERRAIN_TILE_BATCH_TILE_BUILD_HPP_

#include <string>

#include "bucket/bucket.hpp"
#include "tile_batch/build_outcome.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"
#include "tile_batch/sweep_observer.hpp"

namespace terrain {

// What a build needs beyond its tile: the supervision of the builder, the
// console that prints the command and the report, and the observer told of
// the builder's start and of what comes during the build.
struct BuildContext {
  const Supervision& supervision;
  Console& console;
  SweepObserver& observer;
};

// What a build step came to: the tile's own outcome, unless the sweep
// ended during the step.
struct BuildStepResult {
  enum class Interruption {
    kNone,
    kOutputLost,  // a line could not be written to standard output
    kStopped,     // a supervised signal came: see signal
  };
  // The tile's outcome; for an interrupted step, not built, and ran() when
  // the builder ran.
  BuildOutcome build;
  Interruption interruption = Interruption::kNone;
  int signal = 0;  // the supervised signal of kStopped

  // Reads as the build's verdict: true exactly when the tile was built.
  explicit operator bool() const {
    return interruption == Interruption::kNone &&
           build.end == BuildOutcome::End::kBuilt;
  }
};

// Builds one tile, unless a stop was requested (kStopped, nothing printed
// or touched): prints the command line, removes whatever the name
// "result" stands for (never following a symlink) and creates a new report
// under it (again, a few times, when another run in the same directory
// takes the name in between), runs ./construct workBase outputBase <index>
// directly (never through a shell) with its standard output and standard error
// in that report, and once it has ended echoes the report from its start, read
// through this process's own descriptor, up to the line
// "[Finished successfully]". The tile is built exactly when that line was
// seen; the outcome says how long the build took.
// A builder that cannot start or a report that cannot be made or read fails
// the build with a line giving the reason, which becomes the outcome's; a
// report without the success line fails it with how the builder ended as
// the reason. Nothing is built when the command line cannot be printed.
// Tells the context's observer when the builder is about to run, and of a
// signal that comes or a terminal the builder waits for meanwhile. The
// context comes first because a build is supervised and shown, and the
// result, which tests true exactly when the tile was built, keeps the
// reason, the wait status and a stop that a bare bool would lose.
BuildStepResult buildTile(const BuildContext& context,
                          const std::string& workBase,
                          const std::string& outputBase, const Bucket& bucket);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
