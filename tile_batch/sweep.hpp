#ifndef TERRAIN_TILE_BATCH_SWEEP_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_HPP_

#include <string>

#include "tile_batch/build_outcome.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {

// How a sweep ended, and what it had done by then.
struct SweepOutcome {
  // What ended it: kDone when every bucket was visited; otherwise the end
  // of the build or the check that stopped it, or a stop between builds.
  BuildOutcome end;
  long visited = 0;     // buckets whose trace line was (to be) printed
  long built = 0;       // tiles built
  long firstIndex = 0;  // packed index of the first bucket visited
  // Packed index of the last bucket visited; the first one to visit when
  // none was.
  long lastIndex = 0;

  // Returns true when the sweep began at the sweep's first bucket.
  bool fromStart() const;
};

// Sweeps the buckets in SweepWalk's order from where `walk` stands, printing
// a trace line "Bucket = lon:x, lat:y" for every bucket and building every
// tile whose elevation data is present under `workBase`. Stops at the first
// bucket whose tile failed to build or could not be checked (after printing
// why and "error building last tile"), at the first line that cannot be
// written to standard output, after a build during which a supervised
// signal came, or at the bucket after a stop signal came between builds;
// returns how far it got.
SweepOutcome runSweep(SweepWalk& walk, const std::string& workBase,
                      const std::string& outputBase,
                      const Supervision& supervision, Console& console);

// Returns the closing line of a sweep for standard error, such as
// "tile_batch: 67994 buckets visited, 5 tiles built", naming the bucket
// where the sweep began when that was not the first one, and after a
// failure the bucket where it stopped and why: "..., tile 452528 failed:
// Cannot start builder ./construct: No such file or directory".
std::string sweepSummary(const SweepOutcome& outcome);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_HPP_
