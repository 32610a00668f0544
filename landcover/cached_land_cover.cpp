#include "landcover/cached_land_cover.hpp"

#include <limits>
#include <optional>

namespace terrain {
namespace {

constexpr std::uint64_t kOffsetInBlock = CachedLandCover::kBlockBytes - 1;
constexpr std::uint64_t kSlotOfBlock = CachedLandCover::kBlocks - 1;
static_assert((CachedLandCover::kBlockBytes & kOffsetInBlock) == 0 &&
                  (CachedLandCover::kBlocks & kSlotOfBlock) == 0,
              "powers of two, so that the offsets split with masks");
static_assert(static_cast<std::uint64_t>(LandCover::kColumns) * LandCover::kRows /
                      CachedLandCover::kBlockBytes <
                  std::numeric_limits<std::uint32_t>::max(),
              "every block number fits beside the empty slot's");

}  // namespace

CachedLandCover::CachedLandCover(const std::string& path)
    : LandCover(path), held_(kBlocks, kNoBlock), bytes_(kBlocks * kBlockBytes) {}

std::int32_t CachedLandCover::cellAt(std::int32_t column, std::int32_t row) {
  if (!onGrid(column, row)) return kNoValue;
  const std::uint64_t offset = cellOffset(column, row);
  const auto block = static_cast<std::uint32_t>(offset / kBlockBytes);
  const std::size_t slot = block & kSlotOfBlock;
  unsigned char* const bytes = &bytes_[slot * kBlockBytes];
  if (held_[slot] != block) {
    held_[slot] = kNoBlock;
    const std::optional<std::size_t> count = readBytes(
        static_cast<std::uint64_t>(block) * kBlockBytes, bytes, kBlockBytes);
    // A block the file ends in, or one it cannot give, is not kept: its
    // cells are read one at a time, and any beyond the end of the file fails
    // exactly as it would without the cache.
    if (count != kBlockBytes) return LandCover::cellAt(column, row);
    held_[slot] = block;
  }
  return bytes[offset & kOffsetInBlock];
}

}  // namespace terrain
