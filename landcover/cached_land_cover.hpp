#ifndef TERRAIN_LANDCOVER_CACHED_LAND_COVER_HPP_
#define TERRAIN_LANDCOVER_CACHED_LAND_COVER_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "landcover/landcover.hpp"
#include "posix/read_only_file.hpp"

namespace terrain {

// A LandCover that keeps the raster blocks it has read, for the many lookups
// of one run: the positions people sample lie close together (a study area,
// a city, a track), so most of them land in a block read before, and a cell
// of a block still held costs no system call.
//
// A block is kBlockBytes cells of one row, aligned to its size; a row is
// kBlocksPerRow blocks. The cache is a grid of kSlotRows by kSlotColumns
// slots laid over the raster's grid of blocks like a tile repeated: the
// block of row r and block column b sits only in slot (r mod kSlotRows,
// b mod kSlotColumns). So a lookup costs one comparison, and any area of up
// to kSlotRows rows by kSlotColumns blocks (4.27 by 17.07 degrees) is held
// whole, with no two of its blocks wanting one slot. The slots are allocated
// when the cache is made (1 MiB): its memory never grows.
//
// The answers are those of LandCover's own reads, cell for cell: only whole
// blocks are kept, and a cell of a block that the file does not hold in full
// or cannot give is read by LandCover itself, which throws what it throws.
class CachedLandCover : public LandCover {
 public:
  // Cells of one block: a positioned read of a block costs about what a read
  // of one cell does, and on random positions, where every lookup misses,
  // more than this costs more.
  static constexpr std::int32_t kBlockBytes = 64;
  static constexpr std::int32_t kBlocksPerRow = kColumns / kBlockBytes;
  // The grid of slots: rows of blocks, blocks of a row.
  static constexpr std::int32_t kSlotRows = 512;
  static constexpr std::int32_t kSlotColumns = 32;
  static constexpr std::size_t kSlots =
      static_cast<std::size_t>(kSlotRows) * kSlotColumns;

  // Opens the raster file at `path` as LandCover does, ending the process
  // when it cannot, with an empty cache.
  explicit CachedLandCover(const std::string& path);

  // Reads the raster from `file`, which the caller opened, with an empty
  // cache.
  explicit CachedLandCover(posix::ReadOnlyFile file);

  // Returns the class code (0..255) of the cell at `column` and `row`, or
  // kNoValue off the grid: from the cache, or from its block, read whole
  // first when it is not there. Throws as LandCover::cellAt does.
  std::int32_t cellAt(std::int32_t column, std::int32_t row) override;

 private:
  // Blocks are numbered row after row; this number is past the last one.
  static constexpr std::uint32_t kNoBlock = UINT32_MAX;

  std::vector<std::uint32_t> held_;   // the block in each slot, or kNoBlock
  std::vector<unsigned char> cells_;  // kSlots blocks of kBlockBytes
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CACHED_LAND_COVER_HPP_
