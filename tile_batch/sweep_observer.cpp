/*
 * Passes each sweep event on to the added observers, one after another in the caller's thread, so
 * a slow observer holds up the sweep. With none added, an event does nothing. An observer must not
 * call add() from within an event, since growing the vector would invalidate the running loop's
 * iterators.
 */
#include "tile_batch/sweep_observer.hpp"

#include "tile_batch/sweep_outcome.hpp"

namespace terrain {

void SweepObservers::tilesNamed(long count) {
  for (SweepObserver* observer : observers_) observer->tilesNamed(count);
}

void SweepObservers::bucketVisited(const SweepWalk& walk) {
  for (SweepObserver* observer : observers_) observer->bucketVisited(walk);
}

void SweepObservers::tilesAhead(const SweepWalk& walk, long ahead) {
  for (SweepObserver* observer : observers_) observer->tilesAhead(walk, ahead);
}

void SweepObservers::buildStarted(const Bucket& bucket) {
  for (SweepObserver* observer : observers_) observer->buildStarted(bucket);
}

void SweepObservers::builderRunning(const Bucket& bucket) {
  for (SweepObserver* observer : observers_) observer->builderRunning(bucket);
}

void SweepObservers::note(std::string_view message) {
  for (SweepObserver* observer : observers_) observer->note(message);
}

void SweepObservers::buildEnded(const Bucket& bucket, const BuildOutcome& build,
                                AfterBuild next) {
  // All observers see the same `build`, which runSweep's build step moves from or drops
  // afterwards, so one that needs it later must copy it.
  for (SweepObserver* observer : observers_) {
    observer->buildEnded(bucket, build, next);
  }
}

void SweepObservers::sweepEnded(const SweepOutcome& outcome,
                                const CommandLine& command) {
  for (SweepObserver* observer : observers_) {
    observer->sweepEnded(outcome, command);
  }
}

}  // namespace terrain
