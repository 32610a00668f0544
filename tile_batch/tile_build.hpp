#ifndef TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
#define TERRAIN_TILE_BATCH_TILE_BUILD_HPP_

#include <string>

#include "bucket/bucket.hpp"
#include "tile_batch/build_outcome.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"

namespace terrain {

// What a build needs beyond its tile: the supervision of the builder, and
// the console that shows the command, the report and the progress.
struct BuildContext {
  const Supervision& supervision;
  Console& console;
};

// Builds one tile, unless a stop was requested (kInterrupted, nothing
// printed or touched): prints the command line, removes whatever the name
// "result" stands for (never following a symlink) and creates a new report
// under it (again, a few times, when another run in the same directory
// takes the name in between), runs ./construct workBase outputBase <index>
// directly (never through a shell) with its standard output and standard error
// in that report, and once it has ended echoes the report from its start, read
// through this process's own descriptor, up to the line
// "[Finished successfully]". Returns kBuilt exactly when that line was seen.
// A builder that cannot start or a report that cannot be made or read fails
// the build with a line giving the reason, which becomes the outcome's; a
// report without the success line fails it with how the builder ended as
// the reason. Nothing is built when the command line cannot be printed. On
// a terminal the progress line is drawn as the build starts and then left
// alone until it has ended: the terminal is the builder's meanwhile. The
// context comes first because a build is supervised and shown, and the
// outcome, which tests true exactly when the tile was built, keeps the
// reason and the wait status a bare bool would lose.
BuildOutcome buildTile(const BuildContext& context, const std::string& workBase,
                       const std::string& outputBase, const Bucket& bucket);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
