#ifndef TERRAIN_TILE_BATCH_PROGRESS_HPP_
#define TERRAIN_TILE_BATCH_PROGRESS_HPP_

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "posix/output_buffer.hpp"

namespace terrain {

// Where a run stands, as the progress line shows it.
struct Progress {
  // The place among the run's tiles of the tile being built or last
  // reached, from 1; 0 before the first.
  long tile = 0;
  long tiles = 0;     // the tiles the run has to build, 0 until counted
  long finished = 0;  // builds that have ended, built or failed
  long failed = 0;    // builds that failed
  // The current bucket's place in the sweep, from 1; 0 for a bucket the
  // sweep never visits.
  long bucket = 0;
  std::chrono::seconds elapsed{0};
  // The time the finished builds took together, for the estimate.
  std::chrono::steady_clock::duration building{};
  std::string_view tileBeingBuilt;  // its index, or empty between builds
  // The times the last builds took, the latest at recent[(finished - 1) %
  // kRecentBuilds]: builds that grow slower outweigh the mean of them all.
  static constexpr std::size_t kRecentBuilds = 3;
  std::array<std::chrono::steady_clock::duration, kRecentBuilds> recent{};

  // Counts a build that ended, built or failed, which took `took`.
  void addBuild(std::chrono::steady_clock::duration took);
};

// Returns the text of the progress line, such as "tile 3 of 17 · bucket
// 4105 of 67994 · 0:12:40 · about 1:02:00 left · building 468912": the
// tiles once counted ("no tile yet" before), the failures when there are
// any ("2 failed"), the bucket among the 67994 of a complete sweep (none
// for a bucket outside it), the elapsed time as H:MM:SS, after the first
// build the time the builds not yet finished would take (at the mean of
// those so far, or of the last few when that is longer, rounded up to a
// second), and the tile being built while there is one. To fit in
// `columns` less one (0: no limit) it leaves out the bucket first, then the
// elapsed time, then the failures, so that the tiles, the time left and the
// tile being built stay longest.
std::string progressText(const Progress& progress, std::size_t columns = 0);

// Returns `seconds` as H:MM:SS, the hours as many digits as they take.
std::string clockText(std::chrono::seconds seconds);

// One line on a terminal, kept up to date in place: each drawing overwrites
// the last, and clearing leaves the cursor at the start of an empty line, so
// that whatever is printed next stands where the progress line stood.

class ProgressLine {
 public:
  // The shortest time between two drawings: about ten a second, which
  // looks live and costs a sweep nothing it would notice.
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  // Draws on `terminal`, which must outlive this object; each drawing is
  // flushed at once.
  explicit ProgressLine(posix::OutputBuffer& terminal) : terminal_(&terminal) {}

  // Returns true when the line stands on the terminal now.
  bool shown() const { return shownColumns_ > 0; }

  // Returns true when a drawing at `now` would keep to kRedrawInterval.
  bool due(std::chrono::steady_clock::time_point now) const {
    return !drawn_ || now - lastDrawing_ >= kRedrawInterval;
  }

  // Replaces the line with `text` (UTF-8 holding no line end, each
  // character one column wide), cut to fit `columns` with a column to
  // spare, so that it never wraps even where a terminal wraps at its last
  // column; a character is never cut in two. A `columns` of 0 means the
  // width is not known, and nothing is cut.
  void draw(std::string_view text, std::chrono::steady_clock::time_point now,
            std::size_t columns);

  // Removes the line, if it is shown, blanking no more than `columns` less
  // one (all of it when `columns` is 0).
  void clear(std::size_t columns);

 private:
  // Returns `width` cut to leave the last of `columns` free (0: unknown).
  static std::size_t fitted(std::size_t width, std::size_t columns);

  posix::OutputBuffer* terminal_;
  std::size_t shownColumns_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDrawing_{};
  std::string buffer_;
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_PROGRESS_HPP_
