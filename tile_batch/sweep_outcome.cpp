/*
 * Compares the recorded index with a fresh SweepWalk's, which stands at the first bucket.
 */
#include "tile_batch/sweep_outcome.hpp"

#include "tile_batch/sweep_walk.hpp"

namespace terrain {

bool SweepOutcome::fromStart() const {
  return firstIndex == SweepWalk().bucket().index();
}

}  // namespace terrain
