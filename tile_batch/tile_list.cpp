#include "tile_batch/tile_list.hpp"

#include <vector>

#include "tile_batch/dem_probe.hpp"
#include "tile_batch/sweep_start.hpp"

namespace terrain {
namespace {

// Returns the line that names the tiles of `indices`, which lie in buckets
// the sweep never visits, and how to build them.
std::string unlistedLine(const std::vector<long>& indices) {
  const bool one = indices.size() == 1;
  std::string line = "tile_batch: " + std::to_string(indices.size()) +
                     (one ? " tile" : " tiles") + " with elevation data " +
                     (one ? "lies" : "lie") +
                     " in buckets the sweep never visits, not listed:";
  for (const long index : indices) line += " " + std::to_string(index);
  line += "; build ";
  line += one ? "it" : "each";
  line += " with --tile <index>";
  return line;
}

}  // namespace

ListEnd listTiles(SweepWalk& walk, const std::string& workBase,
                  Console& console) {
  DemProbe probe(workBase);
  for (; !walk.done(); walk.advance()) {
    const Bucket& bucket = walk.bucket();
    const Presence presence = probe.check(bucket);
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) {
      console.printNote(probe.failureLine());
      return ListEnd::kCheckFailed;
    }
    if (!console.printLine(bucket.indexString())) return ListEnd::kOutputLost;
  }
  // Data filed under a bucket the sweep passes over would otherwise never
  // be built, and no sweep would say so.
  std::vector<long> unlisted;
  for (const Bucket& bucket : unvisitedNorthernBuckets()) {
    const Presence presence = probe.check(bucket);
    if (presence == Presence::kAbsent) continue;
    if (presence == Presence::kUnknown) {
      console.printNote(probe.failureLine());
      return ListEnd::kCheckFailed;
    }
    unlisted.push_back(bucket.index());
  }
  if (!unlisted.empty()) console.printNote(unlistedLine(unlisted));
  return ListEnd::kComplete;
}

}  // namespace terrain
