#include "landcover/mapped_land_cover.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace terrain {

MappedLandCover::MappedLandCover(const std::string& path)
    : LandCover(path),
      mapping_(descriptor(), static_cast<std::size_t>(kFileBytes)) {}

MappedLandCover::MappedLandCover(posix::ReadOnlyFile file)
    : LandCover(std::move(file)),
      mapping_(descriptor(), static_cast<std::size_t>(kFileBytes)) {}

std::int32_t MappedLandCover::cellAt(std::int32_t column, std::int32_t row) {
  if (!onGrid(column, row) || !mapping_.valid()) {
    return LandCover::cellAt(column, row);
  }
  const std::uint64_t offset = cellOffset(column, row);
  int byte =
      posix::guardedLoad(mapping_, offset, lengthKnown_ ? provenBytes_ : 0);
  if (byte == posix::kUnprovenZero && !lengthKnown_) {
    // One look at the file's length serves every zero cell of the block,
    // where a positioned read of each would cost a system call apiece on a
    // raster of zeros.
    const std::int64_t bytes = fileBytes();
    provenBytes_ = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    lengthKnown_ = true;
    if (offset < provenBytes_) byte = 0;
  }
  // Past the end of a file cut short, or a zero that may be: the
  // positioned read tells what the file holds there now, and fails as it
  // fails.
  if (byte < 0) return LandCover::cellAt(column, row);
  return byte;
}

void MappedLandCover::loadCells(const Cell* cells, std::int32_t* values,
                                std::size_t count) {
  if (!mapping_.valid()) {
    LandCover::loadCells(cells, values, count);
    return;
  }
  // The offsets and bytes of a run of cells, on the stack.
  constexpr std::size_t kRun = 64;
  std::array<std::size_t, kRun> offsets;
  std::array<int, kRun> bytes;
  for (std::size_t first = 0; first < count; first += kRun) {
    const std::size_t run = std::min(kRun, count - first);
    for (std::size_t i = 0; i < run; ++i) {
      offsets[i] = cellOffset(cells[first + i].column, cells[first + i].row);
    }
    posix::guardedLoads(mapping_, offsets.data(), bytes.data(), run,
                        lengthKnown_ ? provenBytes_ : 0);
    for (std::size_t i = 0; i < run; ++i) {
      values[first + i] = bytes[i] >= 0 ? bytes[i] : kNotLoaded;
    }
  }
}

}  // namespace terrain
