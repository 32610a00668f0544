#include "landcover/landcover.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "posix/descriptor.hpp"
#include "posix/read_at.hpp"
#include "posix/standard_streams.hpp"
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

}  // namespace

// The open raster file, read one byte at a time at the byte's own offset.
class LandCover::File {
 public:
  // What byteAt returns when the file cannot be positioned or read there.
  static constexpr int kCannotSeek = -1;
  static constexpr int kCannotRead = -2;

  // Opens the regular file at `path` for reading, or ends the process
  // through failToOpen. Opening never waits: a FIFO without a writer, or a
  // device that would block, is refused right away.
  explicit File(const std::string& path) : fd_(open(path)) {}

  // Reads up to `size` bytes from `offset` on into `buffer`, in one
  // positioned read; sets `count` to the bytes read. Returns 0, or the error
  // number of the failed read.
  int readAt(off_t offset, unsigned char* buffer, std::size_t size,
             std::size_t& count) const {
    return posix::readAt(fd_.get(), offset, buffer, size, count);
  }

  // Returns the byte at `offset` (0..255), kCannotSeek or kCannotRead.
  int byteAt(off_t offset) const {
    unsigned char byte = 0;
    std::size_t count = 0;
    const int error = posix::readAt(fd_.get(), offset, &byte, 1, count);
    if (error == ESPIPE || error == EINVAL) return kCannotSeek;
    // Nothing read and no error: past the end of the file.
    if (error != 0 || count == 0) return kCannotRead;
    return byte;
  }

  // Returns the open file's descriptor.
  int descriptor() const { return fd_.get(); }

  // Returns the file's length in bytes, or -1 when fstat fails.
  std::int64_t size() const {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_size);
  }

 private:
  // Returns the regular file at `path`, open for reading (and so closed
  // without loss), or ends the process through failToOpen.
  static posix::Descriptor open(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; the flag changes nothing for a regular file and is cleared below.
    posix::Descriptor fd(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) failToOpen(path, std::strerror(errno));
    struct stat status {};
    const char* reason = nullptr;
    if (::fstat(fd.get(), &status) != 0) {
      reason = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
      reason = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
      reason = kNotARegularFile;
    } else {
      const int flags = ::fcntl(fd.get(), F_GETFL);
      if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = std::strerror(errno);
      }
    }
    // Opened while standard input or output was closed, the raster would
    // take its number, and the lookup would read positions from the raster
    // or write its answers into it.
    if (reason == nullptr) {
      const int error = posix::moveAboveStandardStreams(fd);
      if (error != 0) reason = std::strerror(error);
    }
    if (reason != nullptr) {
      // The exit unwinds nothing, so the descriptor is closed here.
      fd.close();
      failToOpen(path, reason);
    }
    return fd;
  }

  const posix::Descriptor fd_;
};

LandCover::LandCover(const std::string& path)
    : input_(std::make_unique<File>(path)) {}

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
      longitude == kEastEdge ? 0 : std::min(column, kColumns - 1);
  return cellAt(wrappedColumn, std::min(row, kRows - 1));
}

std::int32_t LandCover::cellAt(std::int32_t column, std::int32_t row) {
  if (!onGrid(column, row)) return kNoValue;
  // Each lookup reads its one byte where it lies, with no buffer: for one
  // lookup a buffer would only read a whole block to throw it away. Runs of
  // many lookups keep blocks in a CachedLandCover.
  const int byte = input_->byteAt(static_cast<off_t>(cellOffset(column, row)));
  if (byte == File::kCannotSeek) throw std::string(kSeekFailed);
  if (byte == File::kCannotRead) throw std::string(kReadFailed);
  return byte;
}

std::optional<std::size_t> LandCover::readBytes(std::uint64_t offset,
                                                unsigned char* buffer,
                                                std::size_t size) const {
  std::size_t count = 0;
  if (input_->readAt(static_cast<off_t>(offset), buffer, size, count) != 0) {
    return std::nullopt;
  }
  return count;
}

std::int64_t LandCover::fileBytes() const { return input_->size(); }

int LandCover::descriptor() const { return input_->descriptor(); }

std::string LandCover::describe(std::int32_t value) const {
  return std::string(legendName(value));
}

std::string_view LandCover::legendName(std::int32_t value) {
  if (value < kFirstClass || value > kLastClass) return kUnknown;
  return kLegend[static_cast<std::size_t>(value - kFirstClass)];
}

}  // namespace terrain
