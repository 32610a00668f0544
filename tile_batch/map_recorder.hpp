#ifndef TERRAIN_TILE_BATCH_MAP_RECORDER_HPP_
#define TERRAIN_TILE_BATCH_MAP_RECORDER_HPP_

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "bucket/bucket.hpp"
#include "tile_batch/build_outcome.hpp"
#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"
#include "tile_batch/sweep_observer.hpp"
#include "tile_batch/sweep_walk.hpp"
#include "tile_batch/tile_map.hpp"

namespace terrain {

// What the run whose map is drawn does.
enum class MapScope {
  kSweep,  // sweeps from the first bucket or the --from one
  kList,   // lists the tiles a sweep would build
  kTile,   // builds the tiles --tile names
};

// Keeps the map of one run (see tileMapSvg) in the file of --map: every
// tile with elevation data from latitude 68.75 to the pole, coloured by
// what the run did with it. The file is replaced whole each time, never
// written through a symbolic link; a write that fails is a warning on
// standard error naming the reason, and changes nothing else of the run.
// A sweep feeds it as its observer.
class MapRecorder : public SweepObserver {
 public:
  // The shortest time between two writes while builds end: a browser
  // reloading the file sees the run as it goes, and a run of quick builds
  // does not spend its time drawing.
  static constexpr std::chrono::seconds kRewriteInterval{5};

  // Draws into `path` the tiles found under `workBase` for a run of
  // `scope`. With `supervision` set, a signal that comes while the file is
  // written waits until it has been replaced.
  MapRecorder(std::string path, std::string workBase, MapScope scope,
              Console& console, const Supervision* supervision);

  // Notes every tile with data from where `walk` stands to the end of the
  // sweep as not reached yet, then writes the map; once a supervised stop
  // has come, leaves the rest for finish(). The count is the console's.
  void tilesAhead(const SweepWalk& walk, long ahead) override;

  // Notes how the build of `bucket` ended, interrupted when the sweep
  // ended during it, and rewrites the map when the last write is
  // kRewriteInterval old.
  void buildEnded(const Bucket& bucket, const BuildOutcome& build,
                  AfterBuild next) override;

  // Notes that --list printed the tile of `bucket`.
  void noteListed(const Bucket& bucket);

  // Notes the tile of `bucket`, one that --tile names, as not reached yet.
  void noteNamed(const Bucket& bucket);

  // Colours the tiles by what a job log says of their last builds,
  // applied by finish(): listed tiles without an entry are not reached.
  void useJobLog(std::map<long, TileState> lastBuilds);

  // Completes the map once the run has ended, `walk` standing where it
  // ended (done after its last bucket) and `firstIndex` the packed index of
  // the bucket it began at: the tiles with data before that bucket are not
  // in this run, those after where it ended not reached, and those in
  // buckets the sweep never visits are drawn and marked. Then writes the map.
  void finish(const SweepWalk& walk, long firstIndex);

 private:
  struct Entry {
    Bucket bucket;
    TileState state;
    long ordinal;  // the bucket's place in the sweep, 0 outside it
  };

  // Notes `state` for `bucket` unless its tile is noted already.
  void add(const Bucket& bucket, TileState state, long ordinal);
  // Notes `state` for every tile with data from where `walk` stands, up
  // to the bucket of packed index `until` or the end, whichever is first,
  // and while `stopped` returns false. Returns false when cut short, by
  // `stopped` or a tile that could not be checked.
  bool addWalk(SweepWalk walk, TileState state, long until,
               const std::function<bool()>& stopped);
  // Notes the tiles with data this run did not come to: those before
  // `firstIndex` and, for --tile, all but its own are not in this run;
  // those from where `walk` ended are not reached.
  void noteOutsideRun(const SweepWalk& walk, long firstIndex);
  // Gives each tile the state of its last build in the job log; a listed
  // tile without one is not reached.
  void applyJobLog();
  // Returns whether the last write is kRewriteInterval old.
  bool rewriteDue() const;
  // Writes the map, its caption saying whether the run has `ended`.
  void write(bool ended);

  std::string path_;
  std::string workBase_;
  MapScope scope_;
  Console& console_;
  const Supervision* supervision_;
  std::map<long, Entry> tiles_;
  std::map<long, TileState> jobLog_;
  // Every tile ahead of the first one met was noted.
  bool aheadNoted_ = false;
  bool haveJobLog_ = false;
  bool written_ = false;  // the map was written at least once
  int lastError_ = 0;
  std::chrono::steady_clock::time_point lastWrite_{};
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_MAP_RECORDER_HPP_
