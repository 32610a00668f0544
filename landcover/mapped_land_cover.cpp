#include "landcover/mapped_land_cover.hpp"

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
  const int byte = posix::guardedLoad(mapping_, cellOffset(column, row));
  // Past the end of a file cut short, or a zero that may be: the
  // positioned read tells what the file holds there now, and fails as it
  // fails.
  if (byte < 0) return LandCover::cellAt(column, row);
  return byte;
}

}  // namespace terrain
