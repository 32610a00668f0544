#ifndef TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
#define TERRAIN_TILE_BATCH_TILE_BUILD_HPP_

#include <string>

#include "bucket/bucket.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"

namespace terrain {

// How one tile's build ended.
struct BuildOutcome {
  enum class End {
    kBuilt,        // the report held the success line
    kFailed,       // it did not, or the build could not be carried out
    kOutputLost,   // a line could not be written to standard output
    kInterrupted,  // a supervised signal came during the build: see signal
  };
  End end = End::kFailed;
  int signal = 0;
};

// The builder and its report, as the console shows them.
struct BuildStep {
  const std::string& workBase;
  const std::string& outputBase;
  const Supervision& supervision;
  Console& console;
};

// Builds one tile: prints the command line, removes whatever the name
// "result" stands for (never following a symlink) and creates a new report
// under it, runs ./construct workBase outputBase <index> directly (never
// through a shell) with its standard output and standard error in that
// report, and once it has ended echoes the report from its start, read
// through this process's own descriptor, up to the line
// "[Finished successfully]". Returns kBuilt exactly when that line was seen;
// a builder that cannot start or a report that cannot be made or read fails
// the build with a line giving the reason. Nothing is built when the
// command line cannot be printed.
BuildOutcome buildTile(const BuildStep& step, const Bucket& bucket);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
