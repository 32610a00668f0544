#include "tile_batch/tile_list.hpp"

#include "tile_batch/dem_probe.hpp"

namespace terrain {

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
  return ListEnd::kComplete;
}

}  // namespace terrain
