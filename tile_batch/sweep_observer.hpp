#ifndef TERRAIN_TILE_BATCH_SWEEP_OBSERVER_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_OBSERVER_HPP_

#include <string_view>
#include <vector>

#include "bucket/bucket.hpp"
#include "tile_batch/build_outcome.hpp"
#include "tile_batch/command_line.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {

struct SweepOutcome;

// What the sweep does once a build has ended.
enum class AfterBuild {
  kGoesOn,  // on to the next bucket
  kEnds,    // the tile failed, and the sweep ends with it
  // The build step itself ended the sweep, a signal having come or a line
  // not written: the tile was not judged.
  kInterrupted,
  // The tile's outcome stands, but the line saying it failed could not be
  // written: the sweep ends.
  kOutputLost,
};

// Is told what a sweep and its builds do, as they do it, and keeps to
// itself whatever it makes of that: the console's progress line, notes and
// summary, the map of --map. Each event does nothing unless overridden.
class SweepObserver {
 public:
  virtual ~SweepObserver() = default;

  // Tells that a run builds the `count` tiles --tile names, one sweep of
  // one bucket each.
  virtual void tilesNamed(long count) { static_cast<void>(count); }

  // Tells that the sweep is at the bucket where `walk` stands, before its
  // trace line is printed.
  virtual void bucketVisited(const SweepWalk& walk) { static_cast<void>(walk); }

  // Tells that the sweep met its first tile with data where `walk` stands,
  // and that `ahead` tiles with data lie from there to the walk's end
  // (fewer when a stop cut the count short).
  virtual void tilesAhead(const SweepWalk& walk, long ahead) {
    static_cast<void>(walk);
    static_cast<void>(ahead);
  }

  // Tells that the sweep goes on to build the tile of `bucket`.
  virtual void buildStarted(const Bucket& bucket) { static_cast<void>(bucket); }

  // Tells that the builder of `bucket`'s tile is about to run, its command
  // printed and its report made: the terminal is the builder's until the
  // build has ended.
  virtual void builderRunning(const Bucket& bucket) {
    static_cast<void>(bucket);
  }

  // Tells a note for the person at the console about the build under way,
  // such as "SIGINT: waiting for the builder of tile 452528 to end".
  virtual void note(std::string_view message) { static_cast<void>(message); }

  // Tells that the build of `bucket`'s tile ended as `build` says, and what
  // the sweep does next.
  virtual void buildEnded(const Bucket& bucket, const BuildOutcome& build,
                          AfterBuild next) {
    static_cast<void>(bucket);
    static_cast<void>(build);
    static_cast<void>(next);
  }

  // Tells that the run's sweep of `command` ended as `outcome` says; for a
  // run of --tile indices, once, after the last of its sweeps.
  virtual void sweepEnded(const SweepOutcome& outcome,
                          const CommandLine& command) {
    static_cast<void>(outcome);
    static_cast<void>(command);
  }
};

// Tells each of several observers every event, in the order they were
// added.
class SweepObservers : public SweepObserver {
 public:
  // Adds `observer`, which must outlive this object.
  void add(SweepObserver& observer) { observers_.push_back(&observer); }

  void tilesNamed(long count) override;
  void bucketVisited(const SweepWalk& walk) override;
  void tilesAhead(const SweepWalk& walk, long ahead) override;
  void buildStarted(const Bucket& bucket) override;
  void builderRunning(const Bucket& bucket) override;
  void note(std::string_view message) override;
  void buildEnded(const Bucket& bucket, const BuildOutcome& build,
                  AfterBuild next) override;
  void sweepEnded(const SweepOutcome& outcome,
                  const CommandLine& command) override;

 private:
  std::vector<SweepObserver*> observers_;
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_OBSERVER_HPP_
