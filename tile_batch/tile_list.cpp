#include "tile_batch/tile_list.hpp"

#include <vector>

#include "tile_batch/dem_probe.hpp"
#include "tile_batch/run_notes.hpp"
#include "tile_batch/sweep_start.hpp"

namespace terrain {
namespace {

// Probes the buckets from where `walk` stands to its end and calls
// `present` with each bucket whose tile has elevation data, while it
// returns true. Returns kComplete, kCheckFailed with `probe` saying why, or
// kOutputLost when `present` returned false.
template <typename Present>
ListEnd walkTiles(SweepWalk& walk, DemProbe& probe, Present present) {
  for (; !walk.done(); walk.advance()) {
    const Bucket& bucket = walk.bucket();
    const Presence presence = demExists(probe, bucket).presence;
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) return ListEnd::kCheckFailed;
    if (!present(bucket)) return ListEnd::kOutputLost;
  }
  return ListEnd::kComplete;
}

}  // namespace

ListEnd findUnvisitedTiles(DemProbe& probe, std::vector<long>& tiles) {
  tiles.clear();
  for (const Bucket& bucket : unvisitedNorthernBuckets()) {
    // A chunk DEM-3 does not hold has nothing to probe: a tree without
    // data pays nothing for these buckets.
    if (!probe.mayHoldData(bucket)) continue;
    const Presence presence = demExists(probe, bucket).presence;
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) return ListEnd::kCheckFailed;
    tiles.push_back(bucket.index());
  }
  return ListEnd::kComplete;
}

ListEnd listTiles(SweepWalk& walk, const std::string& workBase,
                  Console& console, MapRecorder* map) {
  DemProbe probe(workBase);
  const ListEnd end =
      walkTiles(walk, probe, [&console, map](const Bucket& bucket) {
        if (map != nullptr) map->noteListed(bucket);
        return console.printLine(bucket.indexString());
      });
  if (end == ListEnd::kCheckFailed) console.printText(probe.failureLine());
  // Data filed under a bucket the sweep passes over would otherwise never
  // be built, and no sweep would say so.
  if (end != ListEnd::kComplete) return end;
  std::vector<long> unlisted;
  if (findUnvisitedTiles(probe, unlisted) == ListEnd::kCheckFailed) {
    console.printText(probe.failureLine());
    return ListEnd::kCheckFailed;
  }
  if (!unlisted.empty()) {
    console.printNote(unvisitedTilesLine(unlisted, "listed"));
  }
  return ListEnd::kComplete;
}

long countTiles(SweepWalk walk, const std::string& workBase,
                const std::function<bool()>& stopped) {
  DemProbe probe(workBase);
  long tiles = 0;
  for (; !walk.done() && !stopped(); walk.advance()) {
    const Presence presence = demExists(probe, walk.bucket()).presence;
    if (presence == Presence::kUnknown) break;
    if (presence == Presence::kPresent) ++tiles;
  }
  return tiles;
}

}  // namespace terrain
