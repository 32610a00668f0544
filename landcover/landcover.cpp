#include "landcover/landcover.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "posix/read_only_file.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

static_assert(LandCover::kColumns ==
              (LandCover::kEastEdge - LandCover::kWestEdge) *
                  LandCover::kCellsPerDegree);
static_assert(LandCover::kRows ==
              (LandCover::kNorthEdge - LandCover::kSouthEdge) *
                  LandCover::kCellsPerDegree);

// How far, in cells, a position may fall short of a cell's western or
// northern edge and still count as lying on it. Far above the rounding of
// the double arithmetic (about 1e-11 of a cell at the far edge of the grid),
// so that a position written on an edge, such as -122.4, reads the cell east
// or south of it as exact arithmetic does; far below the 4e-8 of a cell by
// which any position written with nine decimals misses an edge, and about a
// micrometre on the ground.
constexpr double kEdgeTolerance = 1e-9;

constexpr const char* kOpenFailedFormat = "Failed to open %s\n";
constexpr const char* kSeekFailed = "Failed to seek to position";
constexpr const char* kReadFailed = "Failed to read character";
constexpr const char* kUnknown = "Unknown";

constexpr std::int32_t kFirstClass = 1;
constexpr std::array<std::string_view, 24> kLegend = {
    "Urban and Built-Up Land",
    "Dryland Cropland and Pasture",
    "Irrigated Cropland and Pasture",
    "Mixed Dryland/Irrigated Cropland and Pasture",
    "Cropland/Grassland Mosaic",
    "Cropland/Woodland Mosaic",
    "Grassland",
    "Shrubland",
    "Mixed Shrubland/Grassland",
    "Savanna",
    "Deciduous Broadleaf Forest",
    "Deciduous Needleleaf Forest",
    "Evergreen Broadleaf Forest",
    "Evergreen Needleleaf Forest",
    "Mixed Forest",
    "Water Bodies",
    "Herbaceous Wetland",
    "Wooded Wetland",
    "Barren or Sparsely Vegetated",
    "Herbaceous Tundra",
    "Wooded Tundra",
    "Mixed Tundra",
    "Bare Ground Tundra",
    "Snow or Ice",
};
constexpr std::int32_t kLastClass =
    kFirstClass + static_cast<std::int32_t>(kLegend.size()) - 1;

// The reason given for a raster that opens but is a FIFO or a device (a
// directory gets the system's own reason): no cell of it can be read at its
// place, and reading it could wait without end.
constexpr const char* kNotARegularFile = "Not a regular file";
constexpr const char* kReasonFormat = "%s: %s\n";

// Prints the open failure and the reason for it, and ends the process.
[[noreturn]] void failToOpen(const std::string& path, const char* reason) {
  const std::string shown = displayWord(path);
  std::printf(kOpenFailedFormat, shown.c_str());
  // Standard output first, so that the two lines keep their order when both
  // streams go to one file. Should the flush fail, the exit status still
  // tells what happened: there is nothing else to do about it.
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fprintf(stderr, kReasonFormat, shown.c_str(), reason));
  std::exit(kExitLookupFailure);
}

// Returns the raster file at `path`, open, or ends the process through
// failToOpen.
std::unique_ptr<posix::ReadOnlyFile> openOrExit(const std::string& path) {
  auto file = std::make_unique<posix::ReadOnlyFile>();
  const int error = file->open(path);
  // The exit unwinds nothing; the file holds no descriptor after a failure.
  if (error != 0) failToOpen(path, openFailureReason(error).c_str());
  return file;
}

}  // namespace

std::string openFailureReason(int error) {
  if (error == posix::ReadOnlyFile::kNotARegularFile) return kNotARegularFile;
  return std::strerror(error);
}

LandCover::LandCover(const std::string& path) : input_(openOrExit(path)) {}

LandCover::LandCover(posix::ReadOnlyFile file)
    : input_(std::make_unique<posix::ReadOnlyFile>(std::move(file))) {}

LandCover::~LandCover() = default;

std::optional<LandCover::Cell> LandCover::cellOf(double longitude,
                                                 double latitude) {
  // NaN fails every comparison, so the range test below would let it through
  // to a conversion whose result is undefined.
  if (std::isnan(longitude) || std::isnan(latitude)) return std::nullopt;
  if (longitude < kWestEdge || longitude > kEastEdge || latitude < kSouthEdge ||
      latitude > kNorthEdge) {
    return std::nullopt;
  }
  // Both distances lie in 0..columns and 0..rows cells, so the conversions
  // are defined. The eastern edge is the western one again; a longitude short
  // of it that the tolerance lifts onto it stays in the last column. The
  // south pole is the southern edge of the last row.
  const auto column = static_cast<std::int32_t>(
      std::floor((longitude - kWestEdge) * kCellsPerDegree + kEdgeTolerance));
  const auto row = static_cast<std::int32_t>(
      std::floor((kNorthEdge - latitude) * kCellsPerDegree + kEdgeTolerance));
  const std::int32_t wrappedColumn =
      longitude == kEastEdge ? 0 : std::min(column, kColumns - 1);
  return Cell{wrappedColumn, std::min(row, kRows - 1)};
}

std::int32_t LandCover::valueAt(double longitude, double latitude) {
  const std::optional<Cell> cell = cellOf(longitude, latitude);
  if (!cell) return kNoValue;
  return cellAt(cell->column, cell->row);
}

void LandCover::loadCells(const Cell* /*cells*/, std::int32_t* values,
                          std::size_t count) {
  std::fill(values, values + count, kNotLoaded);
}

void LandCover::startBlock() {}

std::int32_t LandCover::cellAt(std::int32_t column, std::int32_t row) {
  if (!onGrid(column, row)) return kNoValue;
  // Each lookup reads its one byte where it lies, with no buffer: for one
  // lookup a buffer would only read a whole block to throw it away. Runs of
  // many lookups load it from a mapping, in a MappedLandCover.
  unsigned char byte = 0;
  std::size_t count = 0;
  const int error = input_->readAt(cellOffset(column, row), &byte, 1, count);
  if (error == ESPIPE || error == EINVAL) throw std::string(kSeekFailed);
  // Nothing read and no error: past the end of the file.
  if (error != 0 || count == 0) throw std::string(kReadFailed);
  return byte;
}

int LandCover::descriptor() const { return input_->descriptor(); }

std::int64_t LandCover::openedBytes() const { return input_->openedBytes(); }

std::int64_t LandCover::fileBytes() const {
  std::int64_t bytes = -1;
  if (input_->size(bytes) != 0) return -1;
  return bytes;
}

std::string LandCover::firstBytes(std::size_t most) const {
  std::string bytes(most, '\0');
  std::size_t count = 0;
  if (input_->readAt(0, bytes.data(), bytes.size(), count) != 0) count = 0;
  bytes.resize(count);
  return bytes;
}

std::string LandCover::describe(std::int32_t value) const {
  return std::string(legendName(value));
}

std::string_view LandCover::legendName(std::int32_t value) {
  if (value < kFirstClass || value > kLastClass) return kUnknown;
  return kLegend[static_cast<std::size_t>(value - kFirstClass)];
}

}  // namespace terrain
