#ifndef TERRAIN_LANDCOVER_STREAM_ANSWERS_HPP_
#define TERRAIN_LANDCOVER_STREAM_ANSWERS_HPP_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_streams.hpp"
#include "landcover/landcover.hpp"
#include "landcover/position_reading.hpp"
#include "posix/output_buffer.hpp"

namespace terrain {

// What a form counts in its notes, in the singular and the plural:
// {"line", "lines"}, {"record", "records"}.
struct CountedUnit {
  std::string_view one;
  std::string_view many;
};

// The answer step of the batch and CSV forms, which look up many positions
// of their input in one raster: each position's class, and on standard
// error, always between whole answers, a warning before the answer of a
// position off the globe and a line after each line or record that is not
// answered.
class StreamAnswers {
 public:
  // A line or record the form cannot answer, as its message shows it.
  struct Rejection {
    // The number of its (first) line in the input, from 1.
    std::uint64_t line;
    std::string_view reason;
    // The line or record; for one too long, its first bytes, of which the
    // message shows kExcerptBytes.
    std::string_view text;
    bool tooLong;
  };

  // How much of a line too long to be a position its message shows.
  static constexpr std::size_t kExcerptBytes = 64;

  // Answers from `landCover` to `console`'s standard output; both stay the
  // caller's.
  StreamAnswers(LandCover& landCover, ConsoleStreams& console);

  // Returns the buffer of standard output the answers go to.
  posix::OutputBuffer& out() { return console_.out(); }

  // Returns the streams the answers and messages go to.
  ConsoleStreams& console() { return console_; }

  // Returns the class code (0..255, or -1 off the globe) of the position
  // `reading`, one that isNumber(), on line `line`, after warning on standard
  // error of a position off the globe. Throws what LandCover::valueAt throws.
  std::int32_t lookUp(std::uint64_t line, const PositionReading& reading);

  // Returns the class code of `reading` as lookUp() does, warning of
  // nothing: for a record whose answer is written before the form can say
  // anything, which then calls warn() after it.
  std::int32_t valueAt(const PositionReading& reading);

  // Returns the class code of the position (degrees, east and north
  // positive), warning of nothing: for one known to lie on the globe.
  std::int32_t valueAt(double longitude, double latitude) {
    return landCover_.valueAt(longitude, latitude);
  }

  // Returns the class codes of `count` cells of the grid in `values`, as
  // LandCover::loadCells does: kNotLoaded for one cellAt must read. Counts
  // them as positions answered.
  void loadCells(const LandCover::Cell* cells, std::int32_t* values,
                 std::size_t count) {
    answered_ += count;
    landCover_.loadCells(cells, values, count);
  }

  // Returns the class code of `cell`. Throws what LandCover::cellAt throws.
  std::int32_t cellAt(const LandCover::Cell& cell) {
    return landCover_.cellAt(cell.column, cell.row);
  }

  // Called by the readers of the input before each read, which may wait:
  // starts a new block of lookups (LandCover::startBlock) and writes the
  // answers so far. Returns false when they could not be written.
  bool beforeWait() {
    landCover_.startBlock();
    return console_.out().flush();
  }

  // Warns on standard error, after the answers before it, that the position
  // `reading` of line `line` is off the globe; does nothing for one on it.
  void warn(std::uint64_t line, const PositionReading& reading);

  // Says on standard error, after the answers before it, why a line or
  // record is not answered: "line <n>: <reason>: <text>", a text too long
  // cut to kExcerptBytes and "...". Returns false, saying nothing, when the
  // answers before it could not be written.
  bool reject(const Rejection& rejection);

  // Returns the reason a position that is not isNumber() is not answered.
  static std::string_view reasonFor(PositionReading::Outcome outcome);

  // Ends the run of the form: says on standard error how many positions
  // were off the globe, with a hint at the likely cause when most were,
  // then how many of its `unit`s ("line", "record") were rejected, when any
  // were. Returns whether none was.
  bool finish(const CountedUnit& unit);

 private:
  // Says how many positions were off the globe and, when most were, why
  // that may be.
  void sumUpOffTheGlobe();

  LandCover& landCover_;
  ConsoleStreams& console_;
  std::uint64_t rejected_ = 0;
  // Positions looked up, and of them those off the globe: all of them, those
  // with a coordinate in the thousands of degrees or more (metres, not
  // degrees), and those that would lie on it with their coordinates
  // swapped.
  std::uint64_t answered_ = 0;
  std::uint64_t offTheGlobe_ = 0;
  std::uint64_t farOff_ = 0;
  std::uint64_t swapped_ = 0;
};

// Adds the decimal digits of `value` to `out`.
void appendCode(posix::OutputBuffer& out, std::int32_t value);

// Returns the decimal digits of `value`.
std::string codeText(std::int64_t value);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_STREAM_ANSWERS_HPP_
