#include "tile_batch/tile_list.hpp"

#include "tile_batch/dem_probe.hpp"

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
    const Presence presence = probe.check(bucket);
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) return ListEnd::kCheckFailed;
    if (!present(bucket)) return ListEnd::kOutputLost;
  }
  return ListEnd::kComplete;
}

}  // namespace

ListEnd listTiles(SweepWalk& walk, const std::string& workBase,
                  Console& console) {
  DemProbe probe(workBase);
  const ListEnd end = walkTiles(walk, probe, [&console](const Bucket& bucket) {
    return console.printLine(bucket.indexString());
  });
  if (end == ListEnd::kCheckFailed) console.printNote(probe.failureLine());
  return end;
}

long countTiles(SweepWalk walk, const std::string& workBase) {
  DemProbe probe(workBase);
  long tiles = 0;
  walkTiles(walk, probe, [&tiles](const Bucket&) {
    ++tiles;
    return true;
  });
  return tiles;
}

}  // namespace terrain
