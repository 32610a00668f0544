#include "tile_batch/map_recorder.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix/file_names.hpp"
#include "text/shell_words.hpp"
#include "tile_batch/dem_probe.hpp"
#include "tile_batch/sweep_start.hpp"

namespace terrain {
namespace {

// The `until` of a walk to the end of the sweep: no bucket's index.
constexpr long kToTheEnd = -1;

constexpr std::string_view kCaptionStart =
    "Tiles with elevation data from latitude 68.75 N to the pole: ";

std::string_view scopeCaption(MapScope scope, bool ended, bool jobLog) {
  if (jobLog) return "builds of a job log";
  switch (scope) {
    case MapScope::kList:
      return "the tiles a sweep would build (--list)";
    case MapScope::kTile:
      return ended ? "the tiles of --tile, ended"
                   : "the tiles of --tile, in progress";
    case MapScope::kSweep:
      break;
  }
  return ended ? "sweep ended" : "sweep in progress";
}

}  // namespace

MapRecorder::MapRecorder(std::string path, std::string workBase, MapScope scope,
                         Console& console, const Supervision* supervision)
    : path_(std::move(path)),
      workBase_(std::move(workBase)),
      scope_(scope),
      console_(console),
      supervision_(supervision) {}

void MapRecorder::add(const Bucket& bucket, TileState state, long ordinal) {
  tiles_.try_emplace(bucket.index(), Entry{bucket, state, ordinal});
}

bool MapRecorder::addWalk(SweepWalk walk, TileState state, long until,
                          const std::function<bool()>& stopped) {
  DemProbe probe(workBase_);
  for (; !walk.done() && walk.bucket().index() != until; walk.advance()) {
    if (stopped && stopped()) return false;
    const Presence presence = demExists(probe, walk.bucket()).presence;
    // The run itself says what could not be checked; the map shows what
    // was found up to there.
    if (presence == Presence::kUnknown) return false;
    if (presence == Presence::kPresent) {
      add(walk.bucket(), state, walk.ordinal());
    }
  }
  return true;
}

void MapRecorder::tilesAhead(const SweepWalk& walk, long ahead) {
  static_cast<void>(ahead);
  std::function<bool()> stopped;
  if (supervision_ != nullptr) {
    stopped = [this] { return supervision_->stopRequested() != 0; };
  }
  // Cut short, the rest is noted once the run has ended, from where it did.
  aheadNoted_ = addWalk(walk, TileState::kNotReached, kToTheEnd, stopped);
  // The walk of each tile --tile names comes here again: the first draws
  // the run at once, the others as builds do.
  if (!written_ || rewriteDue()) write(false);
}

bool MapRecorder::rewriteDue() const {
  return std::chrono::steady_clock::now() - lastWrite_ >= kRewriteInterval;
}

void MapRecorder::buildEnded(const Bucket& bucket, const BuildOutcome& build,
                             AfterBuild next) {
  TileState state = TileState::kBuilt;
  if (next == AfterBuild::kInterrupted) {
    state = TileState::kInterrupted;
  } else if (!build) {
    state = TileState::kFailed;
  }
  const auto [entry, added] =
      tiles_.try_emplace(bucket.index(), Entry{bucket, state, 0});
  if (!added) entry->second.state = state;
  if (rewriteDue()) write(false);
}

void MapRecorder::noteListed(const Bucket& bucket) {
  add(bucket, TileState::kListed, 0);
}

void MapRecorder::noteNamed(const Bucket& bucket) {
  add(bucket, TileState::kNotReached, 0);
}

void MapRecorder::useJobLog(std::map<long, TileState> lastBuilds) {
  jobLog_ = std::move(lastBuilds);
  haveJobLog_ = true;
}

void MapRecorder::finish(const SweepWalk& walk, long firstIndex) {
  noteOutsideRun(walk, firstIndex);
  DemProbe probe(workBase_);
  for (const Bucket& bucket : unvisitedNorthernBuckets()) {
    if (demExists(probe, bucket)) {
      add(bucket, TileState::kUnvisited, 0);
    }
  }
  if (haveJobLog_) applyJobLog();
  write(true);
}

void MapRecorder::noteOutsideRun(const SweepWalk& walk, long firstIndex) {
  const SweepWalk start;
  if (scope_ == MapScope::kTile) {
    // The named tiles are the whole run: every other tile lies outside it.
    addWalk(start, TileState::kNotInRun, kToTheEnd, {});
    return;
  }
  if (firstIndex != start.bucket().index()) {
    addWalk(start, TileState::kNotInRun, firstIndex, {});
  }
  if (!aheadNoted_) {
    if (!walk.done()) addWalk(walk, TileState::kNotReached, kToTheEnd, {});
    return;
  }
  // A tile noted ahead whose bucket the run then passed without a build
  // lost its data meanwhile.
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    const Entry& entry = it->second;
    const bool passed = walk.done() || entry.ordinal < walk.ordinal();
    const bool noted =
        entry.state == TileState::kNotReached && entry.ordinal > 0;
    it = noted && passed ? tiles_.erase(it) : std::next(it);
  }
}

void MapRecorder::applyJobLog() {
  for (auto& [index, entry] : tiles_) {
    if (entry.state == TileState::kListed) entry.state = TileState::kNotReached;
  }
  for (const auto& [index, state] : jobLog_) {
    const std::optional<Bucket> bucket = Bucket::fromIndex(index);
    if (!bucket) continue;
    const auto [entry, added] =
        tiles_.try_emplace(index, Entry{*bucket, state, 0});
    if (!added) entry->second.state = state;
  }
}

void MapRecorder::write(bool ended) {
  std::vector<MapTile> tiles;
  tiles.reserve(tiles_.size());
  const std::vector<Bucket> unvisitedBuckets = unvisitedNorthernBuckets();
  std::vector<long> unvisited(unvisitedBuckets.size());
  std::transform(unvisitedBuckets.begin(), unvisitedBuckets.end(),
                 unvisited.begin(),
                 [](const Bucket& bucket) { return bucket.index(); });
  std::sort(unvisited.begin(), unvisited.end());
  for (const auto& [index, entry] : tiles_) {
    const bool outside =
        std::binary_search(unvisited.begin(), unvisited.end(), index);
    tiles.push_back({entry.bucket, entry.state, outside});
  }
  std::string caption(kCaptionStart);
  caption += scopeCaption(scope_, ended, haveJobLog_);
  const std::string svg = tileMapSvg(tiles, caption);
  int error = 0;
  if (supervision_ != nullptr) {
    // A signal that ends the run now waits until the map is whole.
    const posix::BlockedSignals held = supervision_->hold();
    error = posix::replaceFile(path_, svg);
  } else {
    error = posix::replaceFile(path_, svg);
  }
  lastWrite_ = std::chrono::steady_clock::now();
  written_ = true;
  // Said once for each reason, not at every rewrite of a long run.
  if (error != 0 && error != lastError_) {
    console_.printNote("warning: cannot write map " + displayWord(path_) +
                       ": " + std::strerror(error));
  }
  lastError_ = error;
}

}  // namespace terrain
