#include "landcover/landcover.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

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

// Prints the open failure, with the system's reason when there is one, and
// ends the process.
[[noreturn]] void failToOpen(const std::string& path, int errorNumber) {
  std::printf(kOpenFailedFormat, path.c_str());
  // Standard output first, so that the two lines keep their order when both
  // streams go to one file. Should the flush fail, the exit status still
  // tells what happened: there is nothing else to do about it.
  static_cast<void>(std::fflush(stdout));
  if (errorNumber != 0) {
    std::cerr << path << ": " << std::strerror(errorNumber) << std::endl;
  }
  std::exit(kExitLookupFailure);
}

// Returns the raster file at `path`, open for reading as raw bytes, or ends
// the process through failToOpen when it cannot be opened or is a directory.
std::unique_ptr<std::ifstream> openRaster(const std::string& path) {
  auto input = std::make_unique<std::ifstream>();
  // Each lookup wants one byte at a new place: a buffer would only make every
  // lookup read a whole block it then throws away.
  input->rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  input->open(path, std::ios::binary);
  int errorNumber = errno;
  bool usable = input->is_open() && input->good();
  // A directory opens without complaint but no byte of it can ever be read;
  // saying so now beats a read failure that would suggest a short raster.
  std::error_code ignored;
  if (usable && std::filesystem::is_directory(path, ignored)) {
    usable = false;
    errorNumber = EISDIR;
  }
  if (!usable) {
    // The exit unwinds nothing, so the stream is released here.
    input.reset();
    failToOpen(path, errorNumber);
  }
  return input;
}

}  // namespace

LandCover::LandCover(const std::string& path) : input_(openRaster(path)) {}

LandCover::~LandCover() = default;

std::int32_t LandCover::valueAt(double longitude, double latitude) {
  // NaN fails every comparison, so the range test below would let it through
  // to a conversion whose result is undefined.
  if (std::isnan(longitude) || std::isnan(latitude)) return kNoValue;
  if (longitude < kWestEdge || longitude > kEastEdge || latitude < kSouthEdge ||
      latitude > kNorthEdge) {
    return kNoValue;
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
      longitude == kEastEdge ? 0 : std::min(column, columns_ - 1);
  return cellAt(wrappedColumn, std::min(row, rows_ - 1));
}

std::int32_t LandCover::cellAt(std::int32_t column, std::int32_t row) {
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_) {
    return kNoValue;
  }
  // An earlier failure leaves its flags on the shared stream; this lookup is
  // judged on its own seek and read only.
  input_->clear();
  const std::streamoff offset =
      static_cast<std::streamoff>(row) * columns_ + column;
  input_->seekg(offset, std::ios::beg);
  if (!input_->good()) throw std::string(kSeekFailed);
  const std::ifstream::int_type byte = input_->get();
  if (!input_->good()) throw std::string(kReadFailed);
  // get() yields the byte as a non-negative value, 0..255.
  return static_cast<std::int32_t>(byte);
}

std::string LandCover::describe(std::int32_t value) const {
  if (value < kFirstClass || value > kLastClass) return kUnknown;
  return std::string(kLegend[static_cast<std::size_t>(value - kFirstClass)]);
}

}  // namespace terrain
