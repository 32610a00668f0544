#ifndef TERRAIN_TILE_BATCH_SWEEP_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_HPP_

#include <optional>
#include <string>
#include <vector>

#include "tile_batch/build_outcome.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"
#include "tile_batch/map_recorder.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {

// What a sweep does with a tile that failed to build.
enum class AfterFailure {
  kStop,       // the run ends there
  kKeepGoing,  // the sweep goes on to the next bucket
};

// How a sweep ended, and what it had done by then.
struct SweepOutcome {
  enum class End {
    kComplete,     // every bucket was visited
    kBuildFailed,  // a tile failed to build: see build
    kCheckFailed,  // a tile's elevation files could not be checked
    kOutputLost,   // a line could not be written to standard output
    kStopped,      // a supervised signal came: see signal, build
  };
  End end = End::kComplete;
  // The build the sweep ended in: the failed one of kBuildFailed, the one a
  // signal came during for kStopped; nothing when it ended between builds.
  std::optional<BuildOutcome> build;
  std::string checkFailure;  // the line of kCheckFailed
  int signal = 0;            // the supervised signal of kStopped
  long visited = 0;          // buckets whose trace line was (to be) printed
  long built = 0;            // tiles built
  long firstIndex = 0;       // packed index of the first bucket visited
  // Packed index of the last bucket visited; the first one to visit when
  // none was.
  long lastIndex = 0;
  // Packed index of the bucket a run goes on from to do what this one left
  // undone: the one it ended at, or for a stop between builds the next one.
  long resumeIndex = 0;
  // The tiles that failed to build, in sweep order.
  std::vector<long> failedTiles;
  // For the --tile indices of a run that ended before the last: the tile it
  // ended at and those after it, which a run of the rest builds.
  std::vector<long> tilesLeft;
  // After a sweep that reached its last bucket: the tiles with data in the
  // buckets north of 68.75 that it never visits, and, when one of those
  // could not be checked, the line that says why.
  std::vector<long> unvisitedTiles;
  std::string unvisitedFailure;

  // Returns true when the sweep began at the sweep's first bucket.
  bool fromStart() const;

  // Returns true when every bucket was visited, every build succeeded and
  // every bucket the sweep never visits could be checked.
  bool succeeded() const {
    return end == End::kComplete && failedTiles.empty() &&
           unvisitedFailure.empty();
  }
};

// Sweeps the buckets in SweepWalk's order from where `walk` stands, printing
// a trace line "Bucket = lon:x, lat:y" for every bucket and building every
// tile whose elevation data is present under `workBase`; at the first tile
// it counts the tiles ahead, once, for the progress line and the line a
// build ends with on standard error when that is no terminal. Stops at the
// first bucket whose tile could not be checked (after printing why and
// "error building last tile"), at the first line that cannot be written to
// standard output, after a build during which a supervised signal came, or
// at the bucket after a stop signal came between builds; at the first tile
// that failed to build (after "error building last tile") unless
// `afterFailure` is kKeepGoing. A sweep that reaches the last bucket then
// probes the buckets it never visits, as a listing does, for the tiles
// there that it leaves unbuilt; a walk of one --tile bucket does not. With
// `map` set, tells it of the tiles ahead as the first is met and of every
// build as it ends. Returns how far it got, `walk` standing where it ended.
SweepOutcome runSweep(SweepWalk& walk, const std::string& workBase,
                      const std::string& outputBase,
                      const Supervision& supervision, Console& console,
                      AfterFailure afterFailure, MapRecorder* map = nullptr);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_HPP_
