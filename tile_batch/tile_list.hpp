#ifndef TERRAIN_TILE_BATCH_TILE_LIST_HPP_
#define TERRAIN_TILE_BATCH_TILE_LIST_HPP_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tile_batch/console.hpp"
#include "tile_batch/dem_probe.hpp"
#include "tile_batch/map_recorder.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {

// How a listing of the tiles to build ended.
enum class ListEnd {
  kComplete,     // every bucket was probed
  kCheckFailed,  // a tile's elevation files could not be checked
  kOutputLost,   // a line could not be written to standard output
};

// Probes the buckets in SweepWalk's order from where `walk` stands, as a
// sweep does, and prints the packed index of every tile whose elevation data
// is present under `workBase`, one a line on standard output and nothing
// else. Then probes the buckets from latitude 68.75 to the pole that the
// sweep never visits (see unvisitedNorthernBuckets) and, when tiles there
// have data, names them and --tile on one line on standard error. Builds
// nothing. Stops at the first tile that could not be checked, after saying
// why on standard error, and at the first line that cannot be written.
// With `map` set, tells it of every tile printed. Leaves `walk` where the
// listing ended.
ListEnd listTiles(SweepWalk& walk, const std::string& workBase,
                  Console& console, MapRecorder* map = nullptr);

// Probes the buckets from latitude 68.75 to the pole that the sweep never
// visits (see unvisitedNorthernBuckets), those whose chunk DEM-3 holds, and
// sets `tiles` to the indices of those whose tiles have data under the work
// base of `probe`, in that order. Returns kComplete, or kCheckFailed at the
// first that cannot be checked, `probe` saying why.
ListEnd findUnvisitedTiles(DemProbe& probe, std::vector<long>& tiles);

// Returns how many tiles a listing from where `walk` stands would print:
// the tiles whose elevation data is present under `workBase`, the one
// `walk` stands at included, as far as the first tile that cannot be
// checked (where a sweep stops). Asks `stopped` before each bucket and,
// once it returns true, returns the tiles counted so far, so that a stop
// never waits for the whole count. Leaves the caller's walk where it was.
long countTiles(SweepWalk walk, const std::string& workBase,
                const std::function<bool()>& stopped);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_TILE_LIST_HPP_
