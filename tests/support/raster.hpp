#ifndef TERRAIN_TESTS_SUPPORT_RASTER_HPP_
#define TERRAIN_TESTS_SUPPORT_RASTER_HPP_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "landcover/landcover.hpp"
#include "tests/support/files.hpp"

namespace terrain::testing_support {

// The exit status of a landcover_lookup run that failed: a usage error, a
// raster it could not open or read, or a line or record not answered.
inline constexpr int kLookupFailure = 1;

// The size in bytes of a whole-globe raster: one byte a cell.
inline constexpr std::uintmax_t kRasterBytes =
    static_cast<std::uintmax_t>(LandCover::kColumns) * LandCover::kRows;

// Returns the byte offset in a whole-globe raster of the cell at `column`
// and `row`, both counted from 0 at the north-west corner.
inline constexpr std::uintmax_t cellOffset(std::uintmax_t column,
                                           std::uintmax_t row) {
  return row * static_cast<std::uintmax_t>(LandCover::kColumns) + column;
}

// Makes a raster of `size` zero bytes except `cells`, replacing any earlier
// one, and returns a failure naming it when it cannot be written. Only the
// cells take disk space.
[[nodiscard]] inline testing::AssertionResult makeRaster(
    const std::filesystem::path& path, std::uintmax_t size,
    const std::vector<FileByte>& cells = {}) {
  if (writeSparseFile(path, size, cells)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "cannot write " << path;
}

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_RASTER_HPP_
