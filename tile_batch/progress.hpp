#ifndef TERRAIN_TILE_BATCH_PROGRESS_HPP_
#define TERRAIN_TILE_BATCH_PROGRESS_HPP_

#include <chrono>
#include <string>
#include <string_view>

#include "posix/output_buffer.hpp"

namespace terrain {

// Where a run stands, as the progress line shows it.
struct Progress {
  long bucket = 0;  // the current bucket's place in the sweep, from 1
  long built = 0;   // tiles built so far in this run
  std::chrono::seconds elapsed{0};
  std::string_view tile;  // index of the tile being built, or empty
};

// Returns the text of the progress line, such as "bucket 1234 of 67994,
// 17 tiles built, 0:01:02, building tile 452528", 67994 being the buckets of
// a complete sweep; the last part only while a tile is being built. Elapsed
// time is H:MM:SS.
std::string progressText(const Progress& progress);

// One line on a terminal, kept up to date in place: each drawing overwrites
// the last, and clearing leaves the cursor at the start of an empty line, so
// that whatever is printed next stands where the progress line stood.

class ProgressLine {
 public:
  // The shortest time between two drawings.
  static constexpr std::chrono::milliseconds kRedrawInterval{250};

  // Draws on `terminal`, which must outlive this object; each drawing is
  // flushed at once.
  explicit ProgressLine(posix::OutputBuffer& terminal) : terminal_(&terminal) {}

  // Returns true when the line stands on the terminal now.
  bool shown() const { return shownLength_ > 0; }

  // Returns true when a drawing at `now` would keep to kRedrawInterval.
  bool due(std::chrono::steady_clock::time_point now) const {
    return !drawn_ || now - lastDrawing_ >= kRedrawInterval;
  }

  // Returns the time left until the next drawing is due, zero when it is.
  std::chrono::steady_clock::duration untilDue(
      std::chrono::steady_clock::time_point now) const;

  // Replaces the line with `text` (which must hold no line end), cut to
  // fit `columns` with a column to spare, so that it never wraps even where
  // a terminal wraps at its last column. A `columns` of 0 means the width
  // is not known, and nothing is cut.
  void draw(std::string_view text, std::chrono::steady_clock::time_point now,
            std::size_t columns);

  // Removes the line, if it is shown, blanking no more than `columns` less
  // one (all of it when `columns` is 0).
  void clear(std::size_t columns);

 private:
  // Returns `length` cut to leave the last of `columns` free (0: unknown).
  static std::size_t fitted(std::size_t length, std::size_t columns);

  posix::OutputBuffer* terminal_;
  std::size_t shownLength_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDrawing_{};
  std::string buffer_;
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_PROGRESS_HPP_
