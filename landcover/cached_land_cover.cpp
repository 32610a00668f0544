#include "landcover/cached_land_cover.hpp"

#include <limits>
#include <optional>
#include <utility>

namespace terrain {
namespace {

using Cache = CachedLandCover;

static_assert(LandCover::kColumns % Cache::kBlockBytes == 0,
              "a block lies within one row");
static_assert(static_cast<std::uint64_t>(Cache::kBlocksPerRow) *
                      LandCover::kRows <
                  std::numeric_limits<std::uint32_t>::max(),
              "every block number fits beside the empty slot's");

}  // namespace

CachedLandCover::CachedLandCover(const std::string& path)
    : LandCover(path),
      held_(kSlots, kNoBlock),
      cells_(kSlots * static_cast<std::size_t>(kBlockBytes)) {}

CachedLandCover::CachedLandCover(posix::ReadOnlyFile file)
    : LandCover(std::move(file)),
      held_(kSlots, kNoBlock),
      cells_(kSlots * static_cast<std::size_t>(kBlockBytes)) {}

std::int32_t CachedLandCover::cellAt(std::int32_t column, std::int32_t row) {
  if (!onGrid(column, row)) return kNoValue;
  const std::int32_t blockColumn = column / kBlockBytes;
  const auto block =
      static_cast<std::uint32_t>(row * kBlocksPerRow + blockColumn);
  const std::int32_t slotNumber =
      (row % kSlotRows) * kSlotColumns + blockColumn % kSlotColumns;
  const auto slot = static_cast<std::size_t>(slotNumber);
  unsigned char* const cells = &cells_[slot * kBlockBytes];
  if (held_[slot] != block) {
    held_[slot] = kNoBlock;
    const std::int32_t firstColumn = blockColumn * kBlockBytes;
    const std::optional<std::size_t> count =
        readBytes(cellOffset(firstColumn, row), cells, kBlockBytes);
    // A block the file ends in, or one it cannot give, is not kept: its
    // cells are read one at a time, and one beyond the end of the file fails
    // exactly as it does without the cache.
    if (count != static_cast<std::size_t>(kBlockBytes)) {
      return LandCover::cellAt(column, row);
    }
    held_[slot] = block;
  }
  return cells[column % kBlockBytes];
}

}  // namespace terrain
