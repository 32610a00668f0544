#ifndef TERRAIN_LANDCOVER_LANDCOVER_HPP_
#define TERRAIN_LANDCOVER_LANDCOVER_HPP_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "posix/read_only_file.hpp"

namespace terrain {

// Exit status of a lookup run that printed its usage line, rejected a
// coordinate or a line of its input, could not open the raster, failed to
// position or read it, or could not read its input or write its output.
inline constexpr int kExitLookupFailure = 1;

// The line on standard error with which a lookup run reports a text
// exception of LandCover, the exception's text in place of %s.
inline constexpr std::string_view kDiedWithException =
    "Died with exception: %s\n";

// The class codes of a global land cover raster of 30-arc-second cells, read
// one byte at a time straight from the file.
//
// The raster is a headerless grid of 43200 columns by 21600 rows, one
// unsigned byte per cell, stored row after row: the cell of column c and row
// r is the byte at offset r * 43200 + c. Column 0 begins at longitude -180
// and columns run east; row 0 begins at latitude 90 and rows run south; there
// are 120 cells per degree both ways. Codes 1 to 24 are the classes of the
// 24-class land use/land cover legend; every other code is unnamed.
//
// The object owns the open file for its whole life. Every lookup reads one
// byte at its offset, in one positioned read; the file is never loaded into
// memory and its length is never checked, so a short file shows up only when
// a lookup reaches past its end.
class LandCover {
 public:
  // 30-arc-second cells, in both directions.
  static constexpr std::int32_t kCellsPerDegree = 120;
  // The grid's size in cells: the whole globe.
  static constexpr std::int32_t kColumns = 360 * kCellsPerDegree;
  static constexpr std::int32_t kRows = 180 * kCellsPerDegree;
  // The grid's edges in degrees; column 0 starts at the west edge, row 0 at
  // the north edge.
  static constexpr double kWestEdge = -180.0;
  static constexpr double kEastEdge = 180.0;
  static constexpr double kSouthEdge = -90.0;
  static constexpr double kNorthEdge = 90.0;
  // The length of a raster file of the whole grid.
  static constexpr std::int64_t kFileBytes =
      std::int64_t{kColumns} * std::int64_t{kRows};
  // The result of a lookup that lands on no cell.
  static constexpr std::int32_t kNoValue = -1;

  // Opens the raster file at `path` for reading as raw bytes, without ever
  // waiting. When it cannot be opened or is not a regular file (a directory,
  // FIFO, socket or device), prints "Failed to open <path>" on standard
  // output and `<path>: <reason>` on standard error, and ends the process
  // with kExitLookupFailure; a constructed object always holds an open file.
  explicit LandCover(const std::string& path);

  // Reads the raster from `file`, which the caller opened (and which must be
  // open): for a caller that reports a failure to open in its own way.
  explicit LandCover(posix::ReadOnlyFile file);

  LandCover(const LandCover&) = delete;
  LandCover& operator=(const LandCover&) = delete;

  // Closes the raster file.
  virtual ~LandCover();

  // A cell of the grid: its column (0..43199, west to east) and row
  // (0..21599, north to south).
  struct Cell {
    std::int32_t column = 0;
    std::int32_t row = 0;
  };

  // Returns the cell holding the position (degrees, east and north
  // positive) as valueAt finds it, or nothing for NaN or a position off the
  // globe. Reads nothing.
  static std::optional<Cell> cellOf(double longitude, double latitude);

  // Returns the class code (0..255) of the cell holding the position
  // (degrees, east and north positive), or kNoValue for NaN or a position off
  // the globe. The cell is the one exact decimal arithmetic gives for a
  // position written with up to nine decimals: a position on an edge belongs
  // to the cell east and south of it, so (-122.4, 37.8) is column 6912, row
  // 6264. Longitude 180 is the meridian of -180 (column 0), a longitude short
  // of it never wraps, and latitude -90 lies in the last row. Reads the cell
  // through the virtual `cellAt`, and throws what it throws.
  virtual std::int32_t valueAt(double longitude, double latitude);

  // Returns the class code (0..255) of the cell at `column` (0..43199, west
  // to east) and `row` (0..21599, north to south), or kNoValue off the grid.
  // Throws "Failed to seek to position" or "Failed to read character" as a
  // std::string when the file cannot be positioned or read there.
  virtual std::int32_t cellAt(std::int32_t column, std::int32_t row);

  // What loadCells gives for a cell it leaves to cellAt.
  static constexpr std::int32_t kNotLoaded = -2;

  // Sets values[i] to the class code (0..255) of cells[i], each on the grid,
  // for each i below `count`, when it can be had without a system call, and
  // to kNotLoaded when only cellAt can tell it (and throw what it throws):
  // the loads of many cells then overlap, and a failure is still reported
  // in order. Here, where each cell is a positioned read, every value is
  // kNotLoaded.
  virtual void loadCells(const Cell* cells, std::int32_t* values,
                         std::size_t count);

  // Tells that a block of input begins: a file cut short since the last
  // block may show from now on. Does nothing here, where each cell is read
  // from the file as it is.
  virtual void startBlock();

  // Returns the length of the raster file in bytes as it is now, or -1 when
  // the system cannot tell it.
  std::int64_t fileBytes() const;

  // Returns the length of the raster file in bytes when it was opened,
  // without a system call.
  std::int64_t openedBytes() const;

  // Returns up to `most` bytes from the start of the raster file, in one
  // positioned read: fewer for a shorter file, none when it cannot be read.
  std::string firstBytes(std::size_t most) const;

  // Returns the legend name of a class code, or "Unknown" for any code that
  // is not 1 to 24.
  virtual std::string describe(std::int32_t value) const;

  // Returns the legend name of a class code as describe does, from static
  // storage: a batch names every answer, and this costs no allocation.
  static std::string_view legendName(std::int32_t value);

 protected:
  // Returns whether `column` and `row` name a cell of the grid.
  static constexpr bool onGrid(std::int32_t column, std::int32_t row) {
    return column >= 0 && column < kColumns && row >= 0 && row < kRows;
  }

  // Returns the byte offset of the cell at `column` and `row` of the grid.
  static constexpr std::uint64_t cellOffset(std::int32_t column,
                                            std::int32_t row) {
    return static_cast<std::uint64_t>(row) * kColumns +
           static_cast<std::uint64_t>(column);
  }

  // Returns the open raster file's descriptor, which stays the object's.
  int descriptor() const;

 private:
  std::unique_ptr<posix::ReadOnlyFile> input_;
};

// Returns the reason a raster file could not be opened, given the error that
// posix::ReadOnlyFile::open returned: the system's own text, or "Not a
// regular file" for a FIFO, socket or device.
std::string openFailureReason(int error);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_LANDCOVER_HPP_
