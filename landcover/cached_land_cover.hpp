#ifndef TERRAIN_LANDCOVER_CACHED_LAND_COVER_HPP_
#define TERRAIN_LANDCOVER_CACHED_LAND_COVER_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "landcover/landcover.hpp"

namespace terrain {

// A LandCover that keeps the raster blocks it has read, for the many lookups
// of one run: positions people sample lie close together (a study area, a
// city, a track), so most of them land in a block read before.
//
// A block is kBlockBytes of the file, aligned to its size, so a run of cells
// along one row. The cache holds kBlocks of them, allocated when it is made:
// its memory never grows. Block n can only sit in slot n mod kBlocks, so that
// a lookup costs one comparison; the blocks next to each other in a row take
// neighbouring slots, and the blocks of the rows above and below lie a
// row's width (168.75 slots) apart, so an area of up to 24 rows by 160
// blocks (about 0.2 by 340 degrees) fits without two blocks wanting one slot.
//
// The answers are those of LandCover's own reads, cell for cell: only whole
// blocks are kept, and a cell of a block the file does not hold in full, or
// that cannot be read, is read by LandCover itself, which throws what it
// throws.
class CachedLandCover : public LandCover {
 public:
  // The bytes of one block: one positioned read brings in this many cells of
  // a row for about the cost of one.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 6;
  // The blocks held.
  static constexpr std::size_t kBlocks = std::size_t{1} << 14;

  // Opens the raster file at `path` as LandCover does, ending the process
  // when it cannot, with an empty cache.
  explicit CachedLandCover(const std::string& path);

  // Returns the class code (0..255) of the cell at `column` and `row`, or
  // kNoValue off the grid, from the cache or, when its block is not there,
  // by reading the whole block first. Throws as LandCover::cellAt does.
  std::int32_t cellAt(std::int32_t column, std::int32_t row) override;

 private:
  // Block numbers fit 32 bits; this one is past the end of any raster.
  static constexpr std::uint32_t kNoBlock = UINT32_MAX;

  std::vector<std::uint32_t> held_;  // the block in each slot, or kNoBlock
  std::vector<unsigned char> bytes_;  // kBlocks slots of kBlockBytes
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CACHED_LAND_COVER_HPP_
