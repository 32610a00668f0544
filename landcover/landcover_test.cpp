#include "landcover/landcover.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "landcover/position_text.hpp"
#include "posix/descriptor.hpp"
#include "tests/support/raster.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::kRasterBytes;
using testing_support::makeRaster;
using testing_support::TempDir;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using CellByte = testing_support::FileByte;

// Returns the text a lookup threw, or "" when it returned normally.
std::string thrownText(const std::function<void()>& lookup) {
  try {
    lookup();
  } catch (const std::string& text) {
    return text;
  }
  return "";
}

TEST(LandCoverTest, ValueAtReadsTheCellHoldingThePosition) {
  struct Case {
    double longitude;
    double latitude;
    std::int64_t offset;  // -1: no cell, the lookup gives -1
  };
  const Case kCases[] = {
      {-180, 90, 0},
      {0, 89.999, 21600},
      {0, 0, 466581600},
      {-122.5, 37.75, 270870900},
      {-122.499, 37.749, 270870900},
      {179.999, -89.999, 933119999},
      // The eastern edge is the western one; the pole is in the last row.
      {180, 0, 466560000},
      {0, -90, 933098400},
      {-180.0001, 0, -1},
      {180.0001, 0, -1},
      {0, 90.0001, -1},
      {0, -90.0001, -1},
      {kNaN, 0, -1},
      {0, kNaN, -1},
      {-kInfinity, 0, -1},
      {0, kInfinity, -1},
  };
  const TempDir dir;
  const fs::path raster = dir.path() / "raster.bin";
  unsigned char marker = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "(" << c.longitude << ", " << c.latitude
                                    << ") at offset " << c.offset);
    // A fresh raster per row holds only this row's marker, so a lookup that
    // reads any other cell gets 0.
    ++marker;
    std::vector<CellByte> cells;
    if (c.offset >= 0) {
      cells.push_back({static_cast<std::uintmax_t>(c.offset), marker});
    }
    ASSERT_TRUE(makeRaster(raster, kRasterBytes, cells));
    LandCover landCover(raster.string());
    EXPECT_EQ(landCover.valueAt(c.longitude, c.latitude),
              c.offset >= 0 ? marker : -1);
  }
}

TEST(LandCoverTest, CellAtReadsTheCornersAndNothingBeyondThem) {
  struct Case {
    std::int32_t column;
    std::int32_t row;
    std::int32_t value;
  };
  // Bytes above 127 must come back unsigned.
  const std::vector<CellByte> corners = {
      {0, 1}, {43199, 128}, {933076800, 24}, {933119999, 255}};
  constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
  constexpr Case kCases[] = {
      {0, 0, 1},           {43199, 0, 128},    {0, 21599, 24},
      {43199, 21599, 255}, {-1, 0, -1},        {0, -1, -1},
      {43200, 0, -1},      {43199, -1, -1},    {-1, 21599, -1},
      {0, 21600, -1},      {43200, 21599, -1}, {43199, 21600, -1},
      {kIntMax, 0, -1},    {0, kIntMax, -1},   {kIntMin, kIntMin, -1},
  };
  const TempDir dir;
  const fs::path raster = dir.path() / "raster.bin";
  ASSERT_TRUE(makeRaster(raster, kRasterBytes, corners));
  LandCover landCover(raster.string());
  for (const Case& c : kCases) {
    EXPECT_EQ(landCover.cellAt(c.column, c.row), c.value)
        << "cell " << c.column << ", " << c.row;
  }
}

TEST(LandCoverTest, DescribeNamesTheLegendCodesOnly) {
  struct Case {
    std::int32_t value;
    const char* name;
  };
  constexpr Case kCases[] = {
      {0, "Unknown"},
      {1, "Urban and Built-Up Land"},
      {4, "Mixed Dryland/Irrigated Cropland and Pasture"},
      {16, "Water Bodies"},
      {24, "Snow or Ice"},
      {25, "Unknown"},
      {255, "Unknown"},
      {-1, "Unknown"},
  };
  const TempDir dir;
  ASSERT_TRUE(makeRaster(dir.path() / "raster.bin", 0));
  const LandCover landCover((dir.path() / "raster.bin").string());
  for (const Case& c : kCases) {
    EXPECT_EQ(landCover.describe(c.value), c.name) << "code " << c.value;
  }
}

// Answers every cell with one fixed code and records the cells it is asked.
class FixedLandCover : public LandCover {
 public:
  using LandCover::LandCover;
  std::int32_t cellAt(std::int32_t column, std::int32_t row) override {
    asked.emplace_back(column, row);
    return kAnswer;
  }
  static constexpr std::int32_t kAnswer = 77;
  std::vector<std::pair<std::int32_t, std::int32_t>> asked;
};

TEST(LandCoverTest, ValueAtReachesTheCellThroughAnOverride) {
  const TempDir dir;
  // Empty: any read from the file itself would throw.
  ASSERT_TRUE(makeRaster(dir.path() / "raster.bin", 0));
  FixedLandCover fixed((dir.path() / "raster.bin").string());
  LandCover& landCover = fixed;
  EXPECT_EQ(landCover.valueAt(-122.5, 37.75), FixedLandCover::kAnswer);
  EXPECT_EQ(landCover.valueAt(kNaN, 0), -1);
  EXPECT_EQ(landCover.valueAt(200, 0), -1);
  // Positions off the grid never reach the cell lookup.
  const std::vector<std::pair<std::int32_t, std::int32_t>> asked = {
      {6900, 6270}};
  EXPECT_EQ(fixed.asked, asked);
}

// A column and a row of the grid.
using GridCell = std::pair<std::int32_t, std::int32_t>;

// Returns the cell `landCover` reads for a position written as the texts
// `longitude` and `latitude`, converted as the lookup command converts them.
GridCell cellRead(FixedLandCover& landCover, const std::string& longitude,
                  const std::string& latitude) {
  landCover.asked.clear();
  // A text the command rejects reaches no cell.
  landCover.valueAt(parseCoordinate(longitude).value_or(kNaN),
                    parseCoordinate(latitude).value_or(kNaN));
  return landCover.asked.empty() ? GridCell{-1, -1} : landCover.asked.back();
}

TEST(LandCoverTest, ValueAtReadsTheCellOfThePositionAsWritten) {
  struct Case {
    const char* longitude;
    const char* latitude;
    std::int32_t column;
    std::int32_t row;
  };
  constexpr Case kCases[] = {
      // On a western or northern cell edge, where the double products fall
      // just short of the edge.
      {"-122.4", "37.8", 6912, 6264},
      {"-147.4", "55.7", 3912, 4116},
      {"173.6", "83.7", 42432, 756},
      {"-135.80", "1.88", 5304, 10574},
      {"80.15", "-77.30", 31218, 20076},
      {"-101.47", "89.70", 9423, 36},
      // Nine decimals on either side of the edge between columns 0 and 1.
      {"-179.991666667", "0", 0, 10800},
      {"-179.991666666", "0", 1, 10800},
      // Short of the eastern edge by the least a double can be.
      {"179.99999999999997", "0", 43199, 10800},
      {"-0.000000001", "0.000000001", 21599, 10799},
  };
  const TempDir dir;
  ASSERT_TRUE(makeRaster(dir.path() / "raster.bin", 0));
  FixedLandCover landCover((dir.path() / "raster.bin").string());
  for (const Case& c : kCases) {
    EXPECT_EQ(cellRead(landCover, c.longitude, c.latitude),
              GridCell(c.column, c.row))
        << "(" << c.longitude << ", " << c.latitude << ")";
  }
}

// A coordinate written in decimal: `scaled` / 10^`decimals` degrees.
struct Decimal {
  std::int64_t scaled;
  int decimals;

  std::int64_t unit() const {
    std::int64_t power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    return power;
  }

  // Returns the coordinate as a person writes it, such as "-179.991666667".
  std::string text() const {
    const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
    std::string whole =
        (scaled < 0 ? "-" : "") + std::to_string(magnitude / unit());
    if (decimals == 0) return whole;
    const std::string fraction = std::to_string(magnitude % unit());
    return whole + "." +
           std::string(static_cast<std::size_t>(decimals) - fraction.size(),
                       '0') +
           fraction;
  }

  // Returns the column of this longitude by exact integer arithmetic.
  std::int32_t column() const {
    const std::int64_t cells =
        (scaled + 180 * unit()) * LandCover::kCellsPerDegree / unit();
    return cells == LandCover::kColumns ? 0 : static_cast<std::int32_t>(cells);
  }

  // Returns the row of this latitude by exact integer arithmetic.
  std::int32_t row() const {
    const std::int64_t cells =
        (90 * unit() - scaled) * LandCover::kCellsPerDegree / unit();
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(cells, LandCover::kRows - 1));
  }
};

// Collects the positions whose cell differs from the expected one, and
// names the first few of them when the test ends.
class Mismatches {
 public:
  void check(const std::string& position, const GridCell& read,
             const GridCell& expected) {
    if (read == expected) return;
    if (++count_ <= kShown) {
      ADD_FAILURE() << position << " reads column " << read.first << ", row "
                    << read.second << " instead of " << expected.first << ", "
                    << expected.second;
    }
  }
  Mismatches() = default;
  Mismatches(const Mismatches&) = delete;
  Mismatches& operator=(const Mismatches&) = delete;
  ~Mismatches() { EXPECT_EQ(count_, 0) << "positions in the wrong cell"; }

 private:
  static constexpr int kShown = 10;
  int count_ = 0;
};

TEST(LandCoverTest, EveryPositionOfTheDecimalGridsReadsItsExactCell) {
  struct Grid {
    const char* name;
    int decimals;
    std::int64_t step;  // in units of the last decimal
  };
  constexpr Grid kGrids[] = {{"0.1 degree grid", 1, 1},
                             {"0.05 degree grid", 2, 5}};
  const TempDir dir;
  ASSERT_TRUE(makeRaster(dir.path() / "raster.bin", 0));
  FixedLandCover landCover((dir.path() / "raster.bin").string());
  for (const Grid& grid : kGrids) {
    SCOPED_TRACE(grid.name);
    Mismatches mismatches;
    const std::int64_t unit = Decimal{0, grid.decimals}.unit();
    for (std::int64_t lon = -180 * unit; lon <= 180 * unit; lon += grid.step) {
      const Decimal longitude{lon, grid.decimals};
      mismatches.check(longitude.text() + ", 0",
                       cellRead(landCover, longitude.text(), "0"),
                       {longitude.column(), LandCover::kRows / 2});
    }
    for (std::int64_t lat = -90 * unit; lat <= 90 * unit; lat += grid.step) {
      const Decimal latitude{lat, grid.decimals};
      mismatches.check("0, " + latitude.text(),
                       cellRead(landCover, "0", latitude.text()),
                       {LandCover::kColumns / 2, latitude.row()});
    }
  }
}

TEST(LandCoverTest, NineDecimalsEitherSideOfEveryCellEdgeReadTheirCells) {
  constexpr int kNine = 9;
  const std::int64_t unit = Decimal{0, kNine}.unit();
  // Returns the nine-decimal coordinates next to an edge that lies at
  // `numerator` / kCellsPerDegree units of the ninth decimal: the one below
  // it and the one above it, and the edge itself where nine decimals write
  // it exactly.
  const auto around = [](std::int64_t numerator) {
    constexpr std::int64_t kCells = LandCover::kCellsPerDegree;
    std::int64_t below = numerator / kCells;
    if (numerator % kCells == 0)
      return std::vector{below - 1, below, below + 1};
    if (numerator < 0) --below;  // the division truncated toward zero
    return std::vector{below, below + 1};
  };
  const TempDir dir;
  ASSERT_TRUE(makeRaster(dir.path() / "raster.bin", 0));
  FixedLandCover landCover((dir.path() / "raster.bin").string());
  Mismatches mismatches;
  for (std::int64_t edge = 0; edge <= LandCover::kColumns; ++edge) {
    // The western edge of column `edge`.
    for (const std::int64_t lon :
         around(edge * unit - 180 * unit * LandCover::kCellsPerDegree)) {
      if (lon < -180 * unit || lon > 180 * unit) continue;
      const Decimal longitude{lon, kNine};
      mismatches.check(longitude.text() + ", 0",
                       cellRead(landCover, longitude.text(), "0"),
                       {longitude.column(), LandCover::kRows / 2});
    }
  }
  for (std::int64_t edge = 0; edge <= LandCover::kRows; ++edge) {
    // The northern edge of row `edge`.
    for (const std::int64_t lat :
         around(90 * unit * LandCover::kCellsPerDegree - edge * unit)) {
      if (lat < -90 * unit || lat > 90 * unit) continue;
      const Decimal latitude{lat, kNine};
      mismatches.check("0, " + latitude.text(),
                       cellRead(landCover, "0", latitude.text()),
                       {LandCover::kColumns / 2, latitude.row()});
    }
  }
}

TEST(LandCoverTest, AFailedReadThrowsAndSparesTheNextLookup) {
  struct Case {
    const char* name;
    std::uintmax_t size;
    std::function<std::int32_t(LandCover&)> lookup;
  };
  const Case kCases[] = {
      {"empty file", 0, [](LandCover& l) { return l.cellAt(0, 0); }},
      {"cell one past the end", 100,
       [](LandCover& l) { return l.cellAt(100, 0); }},
      {"position in the second row", 100,
       [](LandCover& l) { return l.valueAt(-180, 89.99); }},
      {"last cell of a raster one byte short", kRasterBytes - 1,
       [](LandCover& l) { return l.cellAt(43199, 21599); }},
  };
  const TempDir dir;
  const fs::path raster = dir.path() / "raster.bin";
  constexpr unsigned char kInside = 16;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool hasCells = c.size > 0;
    ASSERT_TRUE(makeRaster(raster, c.size,
                           hasCells ? std::vector<CellByte>{{0, kInside}}
                                    : std::vector<CellByte>{}));
    LandCover landCover(raster.string());
    EXPECT_EQ(thrownText([&] { c.lookup(landCover); }),
              "Failed to read character");
    if (hasCells) {
      EXPECT_EQ(landCover.cellAt(0, 0), kInside);
      EXPECT_EQ(landCover.valueAt(-180, 90), kInside);
    }
  }
}

TEST(LandCoverTest, AFifoIsRefusedAsARaster) {
  const TempDir dir;
  const fs::path fifo = dir.path() / "raster.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), S_IRUSR | S_IWUSR), 0);
  // Holding both ends lets even an open that waits for a writer return, so
  // that this test fails rather than hangs should the raster wait; a pipe
  // cannot be positioned, so no cell of it can be read.
  const posix::Descriptor held(::open(fifo.c_str(), O_RDWR));
  ASSERT_TRUE(held.valid()) << std::strerror(errno);
  EXPECT_EXIT(LandCover{fifo.string()}, testing::ExitedWithCode(1),
              "raster.fifo: Not a regular file");
}

}  // namespace
}  // namespace terrain
