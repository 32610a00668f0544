#ifndef TERRAIN_TILE_BATCH_SWEEP_OUTCOME_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_OUTCOME_HPP_

#include <optional>
#include <string>
#include <vector>

#include "tile_batch/build_outcome.hpp"

namespace terrain {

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

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_OUTCOME_HPP_
