#ifndef TERRAIN_TILE_BATCH_BATCH_HPP_
#define TERRAIN_TILE_BATCH_BATCH_HPP_

#include <string>

#include "tile_batch/console.hpp"

namespace terrain {

// Exit status of a run that printed its usage line, met a failed build or
// a tile it could not check, or could not write its output; a POSIX parent
// process sees it as 255.
inline constexpr int kExitBatchFailure = -1;

// Runs the batch: fails at once when standard output is closed, warns when
// <workBase>DEM-3 is not a directory, sweeps (see runSweep) and closes with
// the summary line on standard error. Returns the exit status: 0 when the
// sweep ran to its end, kExitBatchFailure otherwise. A run stopped by a
// supervised signal ends by that signal once its builder has ended, and
// does not return.
int runBatch(const std::string& workBase, const std::string& outputBase,
             Console& console);

// Prints "tile_batch: cannot write standard output: <reason>" on standard
// error for the failed write of `console`.
void reportLostOutput(Console& console);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_BATCH_HPP_
