#include "landcover/mapped_land_cover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <system_error>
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
// Rows far enough apart that no two share a page of the file.
constexpr std::int32_t kRowsApart = 512;

// A column and a row of the grid.
struct Cell {
  std::int32_t column;
  std::int32_t row;
};

// The code of a cell of a pattern row: unlike its neighbours in every
// direction, as 29 is prime; a zero is followed by a one, except at the
// end of a row.
constexpr std::int32_t kCodes = 29;
constexpr std::int32_t kRowStep = 7;
unsigned char patternCode(std::int32_t column, std::int32_t row) {
  return static_cast<unsigned char>((column + kRowStep * row) % kCodes);
}

// The rows that hold the pattern; every other row is zeros, which only a
// read of the file can tell from the zeros past the end of a file cut
// short. They take in both edges of the grid, rows far apart, and a band
// about the equator for the clustered positions.
std::vector<std::int32_t> patternRows() {
  std::set<std::int32_t> rows = {0,
                                 1,
                                 kRowsApart - 1,
                                 kRowsApart,
                                 kRowsApart + 1,
                                 kRows - kRowsApart - 1,
                                 kRows - kRowsApart,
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

TEST(MappedLandCoverTest, AnswersAsTheUncachedReadsDoOverAPatternRaster) {
  // Lookups of each random kind.
  constexpr int kLookups = 20000;
  const std::vector<std::int32_t> rows = patternRows();
  const std::set<std::int32_t> isPattern(rows.begin(), rows.end());
  std::mt19937 random(20240611);
  const auto uniform = [&random](std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
  };

  std::vector<Cell> spread;  // anywhere on the globe, mostly pattern rows
  spread.reserve(kLookups);
  for (int i = 0; i < kLookups; ++i) {
    const std::int32_t row =
        i % 8 == 0 ? uniform(0, kRows - 1)
                   : rows[static_cast<std::size_t>(uniform(
                         0, static_cast<std::int32_t>(rows.size()) - 1))];
    spread.push_back({uniform(0, kColumns - 1), row});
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
  std::vector<Cell> edges = {// The corners, the last byte of the file
                             // first, and off the grid next to each edge.
                             {kColumns - 1, kRows - 1},
                             {0, 0},
                             {kColumns - 1, 0},
                             {0, kRows - 1},
                             {-1, 0},
                             {kColumns, 0},
                             {0, -1},
                             {0, kRows},
                             {kColumns, kRows}};
  // The last page of the file, and both sides of every page boundary of a
  // pattern row and of the last row.
  const auto pageBytes =
      static_cast<std::int32_t>(posix::Mapping().pageBytes());
  for (std::int32_t column = kColumns - pageBytes; column < kColumns;
       column += 97) {
    edges.push_back({column, kRows - 1});
  }
  for (const std::int32_t row : {kRowsApart, kRows - 1}) {
    const std::int64_t rowStart = std::int64_t{row} * kColumns;
    for (std::int64_t boundary = (rowStart / pageBytes + 1) * pageBytes;
         boundary < rowStart + kColumns; boundary += pageBytes) {
      const auto column = static_cast<std::int32_t>(boundary - rowStart);
      edges.push_back({column - 1, row});
      edges.push_back({column, row});
    }
  }

  struct Case {
    const char* name;
    const std::vector<Cell>& cells;
  };
  const Case kCases[] = {{"spread over the globe", spread},
                         {"clustered in a box", box},
                         {"along a track", track},
                         {"edges and page boundaries", edges}};

  const TempDir dir;
  const fs::path raster = dir.path() / "pattern.bin";
  ASSERT_TRUE(makePatternRaster(raster, rows));
  for (const Case& c : kCases) {
    LandCover uncached(raster.string());
    MappedLandCover mapped(raster.string());
    ASSERT_TRUE(mapped.mapped()) << c.name;
    int mismatches = 0;
    for (const Cell& cell : c.cells) {
      const bool onGrid = cell.column >= 0 && cell.column < kColumns &&
                          cell.row >= 0 && cell.row < kRows;
      const std::string expected =
          !onGrid ? "-1"
          : isPattern.count(cell.row) > 0
              ? std::to_string(patternCode(cell.column, cell.row))
              : "0";
      const std::string read = answer(mapped, cell);
      if ((read != expected || answer(uncached, cell) != expected) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << c.name << ": cell " << cell.column << ", " << cell.row
                      << " reads " << read << " mapped, "
                      << answer(uncached, cell) << " uncached, not "
                      << expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.name;
  }
}

// A raster written, cut short and grown again while a reader holds it: each
// block of lookups reads the file as it is then, as the positioned read does.
TEST(MappedLandCoverTest, ReadsTheRasterAsItIsAtEachLookup) {
  const TempDir dir;
  const fs::path raster = dir.path() / "changing.bin";
  const Cell early{5, 3};
  const Cell middle{100, LandCover::kRows / 2};
  const Cell afterMiddle{middle.column + 1, middle.row};
  const Cell last{kColumns - 1, kRows - 1};
  const auto offsetOf = [](Cell cell) {
    return testing_support::cellOffset(static_cast<std::uintmax_t>(cell.column),
                                       static_cast<std::uintmax_t>(cell.row));
  };
  ASSERT_TRUE(makeRaster(
      raster, kRasterBytes,
      {{offsetOf(early), 7}, {offsetOf(middle), 11}, {offsetOf(last), 9}}));
  const auto writeCell = [&](Cell cell, unsigned char code) {
    std::fstream out(raster, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offsetOf(cell)));
    out.put(static_cast<char>(code));
    ASSERT_TRUE(out.flush()) << "cannot write " << raster;
  };
  const auto resize = [&](std::uintmax_t size) {
    std::error_code error;
    fs::resize_file(raster, size, error);
    ASSERT_FALSE(error) << "cannot resize " << raster << ": "
                        << error.message();
  };
  constexpr const char* kFails = "Failed to read character";
  const std::function<void()> nothing = [] {};

  struct Case {
    const char* name;
    std::function<void()> change;  // made before the lookup
    Cell cell;
    std::string answer;
  };
  const Case kCases[] = {
      {"as made", nothing, early, "7"},
      {"the last cell", nothing, last, "9"},
      {"written over", [&] { writeCell(early, 8); }, early, "8"},
      // Cut short in the middle of a page: the rest of it shows as zeros
      // in the mapping, but the file has no such bytes.
      {"cut short after a cell, the cell",
       [&] { resize(offsetOf(middle) + 1); }, middle, "11"},
      {"the next cell, in the same page", nothing, afterMiddle, kFails},
      {"the last cell, pages past the end", nothing, last, kFails},
      {"a cell still in the file", nothing, early, "8"},
      {"grown again: a cell past the cut", [&] { resize(kRasterBytes); },
       afterMiddle, "0"},
      {"the last cell, lost in the cut", nothing, last, "0"},
      {"written while grown", [&] { writeCell(last, 12); }, last, "12"},
      {"emptied: the first cell", [&] { resize(0); }, {0, 0}, kFails},
      {"and off the grid still", nothing, {kColumns, 0}, "-1"},
  };
  LandCover uncached(raster.string());
  MappedLandCover mapped(raster.string());
  ASSERT_TRUE(mapped.mapped());
  for (const Case& c : kCases) {
    c.change();
    // Each change falls between blocks, as a change made while the program
    // waits for input does.
    mapped.startBlock();
    EXPECT_EQ(answer(mapped, c.cell), c.answer) << c.name;
    EXPECT_EQ(answer(uncached, c.cell), c.answer) << c.name;
  }
}

TEST(MappedLandCoverTest, AFileThatCannotBeMappedIsReadCellByCell) {
  // The kernel's own files are regular files that cannot be mapped.
  const fs::path unmappable = "/proc/version";
  std::error_code error;
  if (!fs::is_regular_file(unmappable, error)) {
    GTEST_SKIP() << unmappable << " is not there";
  }
  MappedLandCover landCover(unmappable.string());
  EXPECT_FALSE(landCover.mapped());
  EXPECT_EQ(answer(landCover, {0, 0}), std::to_string('L'));
  EXPECT_EQ(answer(landCover, {kColumns - 1, kRows - 1}),
            "Failed to read character");
}

}  // namespace
}  // namespace terrain
