#ifndef TERRAIN_TILE_BATCH_SWEEP_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_HPP_

#include <string>

#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"
#include "tile_batch/sweep_observer.hpp"
#include "tile_batch/sweep_outcome.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {

// What a sweep does with a tile that failed to build.
enum class AfterFailure {
  kStop,       // the run ends there
  kKeepGoing,  // the sweep goes on to the next bucket
};

// Sweeps the buckets in SweepWalk's order from where `walk` stands, printing
// a trace line "Bucket = lon:x, lat:y" for every bucket and building every
// tile whose elevation data is present under `workBase`; at the first tile
// it counts the tiles ahead, once, for its observer. Stops at the
// first bucket whose tile could not be checked (after printing why and
// "error building last tile"), at the first line that cannot be written to
// standard output, after a build during which a supervised signal came, or
// at the bucket after a stop signal came between builds; at the first tile
// that failed to build (after "error building last tile") unless
// `afterFailure` is kKeepGoing. A sweep that reaches the last bucket then
// probes the buckets it never visits, as a listing does, for the tiles
// there that it leaves unbuilt; a walk of one --tile bucket does not.
// Prints its results through `console` and tells `observer` what happens
// as it happens: each bucket, the tiles ahead as the first is met, each
// build; the caller tells it of the end. Returns how far it got, `walk`
// standing where it ended.
SweepOutcome runSweep(SweepWalk& walk, const std::string& workBase,
                      const std::string& outputBase,
                      const Supervision& supervision, Console& console,
                      SweepObserver& observer, AfterFailure afterFailure);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_HPP_
