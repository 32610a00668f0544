#include "landcover/landcover.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

using Cell = testing_support::FileByte;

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
    std::vector<Cell> cells;
    if (c.offset >= 0) {
      cells.push_back({static_cast<std::uintmax_t>(c.offset), marker});
    }
    makeRaster(raster, kRasterBytes, cells);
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
  const std::vector<Cell> corners = {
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
  makeRaster(raster, kRasterBytes, corners);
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
  makeRaster(dir.path() / "raster.bin", 0);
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
  makeRaster(dir.path() / "raster.bin", 0);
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
    makeRaster(
        raster, c.size,
        hasCells ? std::vector<Cell>{{0, kInside}} : std::vector<Cell>{});
    LandCover landCover(raster.string());
    EXPECT_EQ(thrownText([&] { c.lookup(landCover); }),
              "Failed to read character");
    if (hasCells) {
      EXPECT_EQ(landCover.cellAt(0, 0), kInside);
      EXPECT_EQ(landCover.valueAt(-180, 90), kInside);
    }
  }
}

// Closes the descriptor it holds when the test ends.
struct HeldDescriptor {
  explicit HeldDescriptor(int descriptor) : fd(descriptor) {}
  HeldDescriptor(const HeldDescriptor&) = delete;
  HeldDescriptor& operator=(const HeldDescriptor&) = delete;
  ~HeldDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  const int fd;
};

TEST(LandCoverTest, AStreamThatCannotBePositionedThrows) {
  const TempDir dir;
  const fs::path fifo = dir.path() / "raster.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), S_IRUSR | S_IWUSR), 0);
  // Holding both ends lets the raster open the pipe without waiting for a
  // writer; a pipe cannot be positioned.
  const HeldDescriptor held(::open(fifo.c_str(), O_RDWR));
  ASSERT_GE(held.fd, 0) << std::strerror(errno);
  LandCover landCover(fifo.string());
  EXPECT_EQ(thrownText([&] { landCover.cellAt(0, 0); }),
            "Failed to seek to position");
  EXPECT_EQ(thrownText([&] { landCover.valueAt(0, 0); }),
            "Failed to seek to position");
}

}  // namespace
}  // namespace terrain
