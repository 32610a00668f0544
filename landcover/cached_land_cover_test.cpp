#include "landcover/cached_land_cover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "landcover/landcover.hpp"
#include "tests/support/raster.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::kRasterBytes;
using testing_support::makeRaster;
using testing_support::TempDir;

constexpr std::int32_t kColumns = LandCover::kColumns;
constexpr std::int32_t kRows = LandCover::kRows;
constexpr std::int32_t kBlock = CachedLandCover::kBlockBytes;
constexpr std::int32_t kSlotRows = CachedLandCover::kSlotRows;

// A column and a row of the grid.
struct Cell {
  std::int32_t column;
  std::int32_t row;
};

// The code of a cell of a pattern row: unlike its neighbours in every
// direction, and unlike the cells a block, a row, or a repetition of the
// cache's slots (kSlotRows rows) away, as 29 is prime and divides none of
// those steps.
constexpr std::int32_t kCodes = 29;
constexpr std::int32_t kRowStep = 7;
unsigned char patternCode(std::int32_t column, std::int32_t row) {
  return static_cast<unsigned char>((column + kRowStep * row) % kCodes);
}
static_assert(kBlock % kCodes != 0 && kRowStep * kSlotRows % kCodes != 0);

// The rows that hold the pattern; every other row is zeros. They take in
// both edges of the grid, rows a repetition of the slots apart, and a band
// about the equator for the clustered positions.
std::vector<std::int32_t> patternRows() {
  std::set<std::int32_t> rows = {0,
                                 1,
                                 kSlotRows - 1,
                                 kSlotRows,
                                 kSlotRows + 1,
                                 2 * kSlotRows,
                                 kRows - kSlotRows - 1,
                                 kRows - kSlotRows,
                                 kRows - 2,
                                 kRows - 1};
  for (std::int32_t row = 0; row < kRows; row += 997) rows.insert(row);
  for (std::int32_t row = 10770; row < 10840; ++row) rows.insert(row);
  return {rows.begin(), rows.end()};
}

// Makes a full-size raster holding the pattern in `rows`, zeros elsewhere,
// and returns a failure naming it when it cannot be written; only the
// pattern rows take disk space.
testing::AssertionResult makePatternRaster(
    const fs::path& path, const std::vector<std::int32_t>& rows) {
  if (testing::AssertionResult made = makeRaster(path, kRasterBytes); !made) {
    return made;
  }
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  std::string line(static_cast<std::size_t>(kColumns), '\0');
  for (const std::int32_t row : rows) {
    for (std::int32_t column = 0; column < kColumns; ++column) {
      line[static_cast<std::size_t>(column)] =
          static_cast<char>(patternCode(column, row));
    }
    out.seekp(static_cast<std::streamoff>(row) * kColumns);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  if (out.flush()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "cannot write " << path;
}

// What a lookup gave: the code, or the text it threw.
std::string answer(LandCover& landCover, const Cell& cell) {
  try {
    return std::to_string(landCover.cellAt(cell.column, cell.row));
  } catch (const std::string& text) {
    return text;
  }
}

TEST(CachedLandCoverTest, AnswersAsTheUncachedReadsDoOverAPatternRaster) {
  // Lookups of each random kind.
  constexpr int kLookups = 20000;
  const std::vector<std::int32_t> rows = patternRows();
  const std::set<std::int32_t> isPattern(rows.begin(), rows.end());
  std::mt19937 random(20240611);
  const auto uniform = [&random](std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
  };

  std::vector<Cell> spread;  // anywhere on the pattern rows
  spread.reserve(kLookups);
  for (int i = 0; i < kLookups; ++i) {
    spread.push_back({uniform(0, kColumns - 1),
                      rows[static_cast<std::size_t>(uniform(
                          0, static_cast<std::int32_t>(rows.size()) - 1))]});
  }
  std::vector<Cell> box;  // a 0.5 degree box: 60 by 60 cells
  box.reserve(kLookups);
  for (int i = 0; i < kLookups; ++i) {
    box.push_back({uniform(21570, 21629), uniform(10775, 10834)});
  }
  std::vector<Cell> track{{21600, 10800}};  // a cell or two from the last
  for (int i = 0; i < kLookups; ++i) {
    const Cell last = track.back();
    track.push_back({std::clamp(last.column + uniform(-2, 2), 0, kColumns - 1),
                     std::clamp(last.row + uniform(-2, 2), 10770, 10839)});
  }
  std::vector<Cell> edges = {
      {0, 0},
      {kColumns - 1, 0},
      {0, kRows - 1},
      // The last block of the file, from both ends and back.
      {kColumns - 1, kRows - 1},
      {kColumns - kBlock, kRows - 1},
      {kColumns - kBlock - 1, kRows - 1},
      {kColumns - 1, kRows - 1},
      // Off the grid, next to each edge.
      {-1, 0},
      {kColumns, 0},
      {0, -1},
      {0, kRows},
      {kColumns, kRows}};
  // Both sides of every block boundary of a row, and of the slots' repetition.
  for (std::int32_t column = kBlock; column < kColumns; column += kBlock) {
    for (const std::int32_t row : {kSlotRows - 1, kSlotRows}) {
      edges.push_back({column - 1, row});
      edges.push_back({column, row});
    }
  }
  // Blocks that share a slot, taking turns in it.
  for (std::int32_t column = 0; column < 3 * kBlock; column += 5) {
    edges.insert(edges.end(), {{column, 1},
                               {column, kSlotRows + 1},
                               {column, 2 * kSlotRows},
                               {column, 1}});
  }

  struct Case {
    const char* name;
    const std::vector<Cell>& cells;
  };
  const Case kCases[] = {{"spread over the globe", spread},
                         {"clustered in a box", box},
                         {"along a track", track},
                         {"edges and block boundaries", edges}};

  const TempDir dir;
  const fs::path raster = dir.path() / "pattern.bin";
  ASSERT_TRUE(makePatternRaster(raster, rows));
  for (const Case& c : kCases) {
    LandCover uncached(raster.string());
    CachedLandCover cached(raster.string());
    int mismatches = 0;
    for (const Cell& cell : c.cells) {
      const bool onGrid = cell.column >= 0 && cell.column < kColumns &&
                          cell.row >= 0 && cell.row < kRows;
      const std::string expected =
          !onGrid ? "-1"
          : isPattern.count(cell.row) > 0
              ? std::to_string(patternCode(cell.column, cell.row))
              : "0";
      const std::string read = answer(cached, cell);
      if ((read != expected || answer(uncached, cell) != expected) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << c.name << ": cell " << cell.column << ", " << cell.row
                      << " reads " << read << " cached, "
                      << answer(uncached, cell) << " uncached, not "
                      << expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.name;
  }
}

TEST(CachedLandCoverTest, AShortRasterAnswersToItsEndThenFailsAsUncached) {
  // Rows 0..599 in full, then 100 bytes of row 600: its first block whole,
  // its second cut short after 36 cells.
  constexpr std::int32_t kWholeRows = 600;
  constexpr std::int32_t kTail = 100;
  constexpr std::uintmax_t kSize =
      static_cast<std::uintmax_t>(kWholeRows) * kColumns + kTail;
  std::vector<testing_support::FileByte> bytes;
  const auto offsetOf = [](Cell cell) {
    return static_cast<std::uintmax_t>(cell.row) * kColumns +
           static_cast<std::uintmax_t>(cell.column);
  };
  const std::vector<Cell> marked = {{0, 0},
                                    {5, 88},
                                    {5, 88 + kSlotRows},
                                    {kBlock - 1, kWholeRows},
                                    {kBlock, kWholeRows},
                                    {kTail - 1, kWholeRows},
                                    {kBlock + 5, 88}};
  for (std::size_t i = 0; i < marked.size(); ++i) {
    bytes.push_back({offsetOf(marked[i]), static_cast<unsigned char>(i + 1)});
  }
  constexpr const char* kFails = "Failed to read character";

  struct Case {
    const char* name;
    Cell cell;
    std::string answer;
  };
  const Case kCases[] = {
      {"first cell", {0, 0}, "1"},
      {"a block in full", {5, 88}, "2"},
      {"the block a slot repetition below it", {5, 88 + kSlotRows}, "3"},
      {"the first again, after its slot was taken", {5, 88}, "2"},
      {"the last whole block", {kBlock - 1, kWholeRows}, "4"},
      {"a block in the short block's slot", {kBlock + 5, 88}, "7"},
      {"the short block's first cell", {kBlock, kWholeRows}, "5"},
      // The short block was read into the slot, over the block held there.
      {"the block held before in that slot", {kBlock + 5, 88}, "7"},
      {"the file's last byte", {kTail - 1, kWholeRows}, "6"},
      {"one past the end", {kTail, kWholeRows}, kFails},
      {"the last byte again", {kTail - 1, kWholeRows}, "6"},
      {"the rest of the short block's row", {kColumns - 1, kWholeRows}, kFails},
      // Takes the slot of (5, 88), whose block must then be read again, not
      // served from what the failed read left.
      {"a block wholly past the end, in a held slot",
       {5, 88 + 2 * kSlotRows},
       kFails},
      {"the slot's earlier block", {5, 88}, "2"},
      {"the last row", {kColumns - 1, kRows - 1}, kFails},
      {"off the grid", {kColumns, 0}, "-1"},
  };
  const TempDir dir;
  const fs::path raster = dir.path() / "short.bin";
  ASSERT_TRUE(makeRaster(raster, kSize, bytes));
  LandCover uncached(raster.string());
  CachedLandCover cached(raster.string());
  for (const Case& c : kCases) {
    EXPECT_EQ(answer(cached, c.cell), c.answer) << c.name;
    EXPECT_EQ(answer(uncached, c.cell), c.answer) << c.name;
  }
}

}  // namespace
}  // namespace terrain
