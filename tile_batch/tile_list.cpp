#include "tile_batch/tile_list.hpp"

#include <vector>

#include "tile_batch/dem_probe.hpp"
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
    const Presence presence = probe.check(bucket);
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) return ListEnd::kCheckFailed;
    if (!present(bucket)) return ListEnd::kOutputLost;
  }
  return ListEnd::kComplete;
}

// Returns the line that names the tiles of `indices`, which lie in buckets
// the sweep never visits, and how to build them.
std::string unlistedLine(const std::vector<long>& indices) {
  const bool one = indices.size() == 1;
  std::string line = std::to_string(indices.size()) +
                     (one ? " tile" : " tiles") + " with elevation data " +
                     (one ? "lies" : "lie") +
                     " in buckets the sweep never visits, not listed:";
  for (const long index : indices) line += " " + std::to_string(index);
  line += "; build ";
  line += one ? "it" : "each";
  line += " with --tile <index>";
  return line;
}

// Probes the buckets north of 68.75 that the sweep never visits and names
// on standard error those whose tiles have data. Returns kComplete, or
// kCheckFailed after saying why.
ListEnd noteUnvisitedTiles(DemProbe& probe, Console& console) {
  std::vector<long> unlisted;
  for (const Bucket& bucket : unvisitedNorthernBuckets()) {
    const Presence presence = probe.check(bucket);
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) {
      console.printText(probe.failureLine());
      return ListEnd::kCheckFailed;
    }
    unlisted.push_back(bucket.index());
  }
  if (!unlisted.empty()) console.printNote(unlistedLine(unlisted));
  return ListEnd::kComplete;
}

}  // namespace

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
  return noteUnvisitedTiles(probe, console);
}

long countTiles(SweepWalk walk, const std::string& workBase,
                const std::function<bool()>& stopped) {
  DemProbe probe(workBase);
  long tiles = 0;
  for (; !walk.done() && !stopped(); walk.advance()) {
    const Presence presence = probe.check(walk.bucket());
    if (presence == Presence::kUnknown) break;
    if (presence == Presence::kPresent) ++tiles;
  }
  return tiles;
}

}  // namespace terrain
