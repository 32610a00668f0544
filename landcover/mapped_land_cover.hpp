#ifndef TERRAIN_LANDCOVER_MAPPED_LAND_COVER_HPP_
#define TERRAIN_LANDCOVER_MAPPED_LAND_COVER_HPP_

#include <cstdint>
#include <string>

#include "landcover/landcover.hpp"
#include "posix/fault_guard.hpp"
#include "posix/mapping.hpp"
#include "posix/read_only_file.hpp"

namespace terrain {

// A LandCover that reads its cells from a read-only shared mapping of the
// raster, for the many lookups of one run: a cell is then one load from the
// page cache, with no system call and nothing copied, and a position near
// one read before costs nothing more. The mapping shows the file as it is at
// each lookup, so a raster written during the run is read as written.
//
// Its answers are LandCover's own, cell for cell, for the file as it is at
// the start of each block of lookups (startBlock). A cell whose page the
// file no longer reaches (it was cut short during the run) is read by
// LandCover, which throws what it throws; so is every cell when the file
// cannot be mapped at all. A zero cell is the file's own when it lies within
// the length the file had at the block's start, checked once a block at its
// first zero cell: the rest of the page in which a cut file ends shows as
// zeros, and the cells past that end are read by LandCover too. The process's
// resident size counts the raster's pages it has loaded, which stay the page
// cache's, shared and never copied: up to the whole raster on a large batch of
// random positions.
class MappedLandCover : public LandCover {
 public:
  // Opens the raster file at `path` as LandCover does, ending the process
  // when it cannot, and maps the grid's kFileBytes bytes.
  explicit MappedLandCover(const std::string& path);

  // Reads the raster from `file`, which the caller opened (and which must be
  // open), and maps the grid's kFileBytes bytes of it.
  explicit MappedLandCover(posix::ReadOnlyFile file);

  // Returns whether the cells come from the mapping: false when the file
  // could not be mapped, and LandCover reads every cell.
  bool mapped() const { return mapping_.valid(); }

  // Returns the class code (0..255) of the cell at `column` and `row`, or
  // kNoValue off the grid. Throws as LandCover::cellAt does.
  std::int32_t cellAt(std::int32_t column, std::int32_t row) override;

  // Loads the cells' bytes from the mapping, one after another without
  // waiting, as LandCover::loadCells says; a cell whose page faults, or a
  // zero that may lie past the end of a file cut short, is left to cellAt.
  void loadCells(const Cell* cells, std::int32_t* values,
                 std::size_t count) override;

  // Forgets the file's length, so that the first zero cell after this
  // checks it again, with one system call.
  void startBlock() override { lengthKnown_ = false; }

 private:
  posix::Mapping mapping_;
  posix::FaultGuard guard_;
  // The file's length at the current block's first zero cell, once found.
  std::uint64_t provenBytes_ = 0;
  bool lengthKnown_ = false;
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_MAPPED_LAND_COVER_HPP_
