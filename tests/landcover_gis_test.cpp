// The GDAL description of the raster shipped with the tools reads the same
// classes as landcover_lookup inside the cells: gdallocationinfo and
// gdalinfo, run through it on a full-size sparse raster with a pattern of
// cells, agree with the program at each cell's centre, code for code and
// name for name. On the edges of cells they differ, in the ways the docs
// tell, and the last test holds them to it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "landcover/landcover.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/raster.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::FileByte;
using testing_support::kRasterBytes;
using testing_support::ProgramResult;
using testing_support::splitLines;

// The raster's name in the shipped description, which names it relative to
// itself.
constexpr const char* kRasterName = "landcover.bin";
constexpr const char* kDescriptionName = "landcover.vrt";

struct PatternCell {
  const char* where;
  std::int32_t column;
  std::int32_t row;
  unsigned char code;
};

// Cells that tell the rows from the columns and each end of both, then a run
// of every code of the legend and beyond it, east along one row.
constexpr PatternCell kCorners[] = {
    {"north-west corner", 0, 0, 24},
    {"north-east corner", LandCover::kColumns - 1, 0, 2},
    {"south-west corner", 0, LandCover::kRows - 1, 3},
    {"south-east corner", LandCover::kColumns - 1, LandCover::kRows - 1, 200},
    {"equator at the prime meridian", LandCover::kColumns / 2,
     LandCover::kRows / 2, 1},
};
constexpr std::int32_t kRunColumn = 6900;
constexpr std::int32_t kRunRow = 6270;
constexpr int kRunCodes = 26;  // 0 ("Unknown"), the 24 classes, one beyond

std::vector<PatternCell> patternCells() {
  std::vector<PatternCell> cells(std::begin(kCorners), std::end(kCorners));
  for (int code = 0; code < kRunCodes; ++code) {
    cells.push_back({"run along a row", kRunColumn + code, kRunRow,
                     static_cast<unsigned char>(code)});
  }
  return cells;
}

// Returns "lon lat" of the centre of a cell: well inside it, so that both
// readers must place it in that cell whatever their rule for an edge.
std::string cellCentre(const PatternCell& cell) {
  const double degreesPerCell = 1.0 / LandCover::kCellsPerDegree;
  std::ostringstream text;
  text << std::setprecision(12) << -180.0 + (cell.column + 0.5) * degreesPerCell
       << ' ' << 90.0 - (cell.row + 0.5) * degreesPerCell;
  return text.str();
}

// Returns the category names gdalinfo lists for the first band, by code.
std::map<int, std::string> categoryNames(const std::string& gdalinfoOutput) {
  std::map<int, std::string> names;
  bool inCategories = false;
  for (const std::string& line : splitLines(gdalinfoOutput)) {
    if (line.find("Categories:") != std::string::npos) {
      inCategories = true;
      continue;
    }
    if (!inCategories) continue;
    const auto colon = line.find(": ");
    const auto digits = line.find_first_not_of(' ');
    if (colon == std::string::npos || digits == std::string::npos ||
        line.find_first_not_of("0123456789", digits) != colon) {
      break;
    }
    names[std::stoi(line.substr(digits, colon - digits))] =
        line.substr(colon + 2);
  }
  return names;
}

class LandcoverGisTest : public testing_support::ProgramTest {
 protected:
  LandcoverGisTest() : ProgramTest(TERRAIN_LANDCOVER_LOOKUP) {}

  void SetUp() override {
    if (std::string(TERRAIN_GDALLOCATIONINFO).empty() ||
        std::string(TERRAIN_GDALINFO).empty()) {
      // Continuous integration installs gdal-bin, so there this fails.
      if (std::getenv("CI") != nullptr) {
        FAIL() << "gdallocationinfo or gdalinfo not found (gdal-bin)";
      }
      GTEST_SKIP() << "gdallocationinfo or gdalinfo not found: apt-get "
                      "install gdal-bin, then configure again";
    }
  }
};

TEST_F(LandcoverGisTest, GdalReadsTheSameClassesAsTheProgram) {
  const std::vector<PatternCell> cells = patternCells();
  std::vector<FileByte> bytes;
  std::string positions;
  for (const PatternCell& cell : cells) {
    bytes.push_back(
        {testing_support::cellOffset(static_cast<std::uintmax_t>(cell.column),
                                     static_cast<std::uintmax_t>(cell.row)),
         cell.code});
    positions += cellCentre(cell) + "\n";
  }
  ASSERT_TRUE(
      testing_support::makeRaster(dir() / kRasterName, kRasterBytes, bytes));
  fs::copy_file(TERRAIN_LANDCOVER_VRT, dir() / kDescriptionName);

  const ProgramResult ours = run({kRasterName}, positions);
  ASSERT_EQ(ours.exitStatus, 0) << ours.err;
  const ProgramResult gdal = testing_support::runProgram(
      {TERRAIN_GDALLOCATIONINFO, "-valonly", "-wgs84", kDescriptionName}, dir(),
      positions);
  ASSERT_EQ(gdal.exitStatus, 0) << gdal.err;
  const ProgramResult info =
      testing_support::runProgram({TERRAIN_GDALINFO, kDescriptionName}, dir());
  ASSERT_EQ(info.exitStatus, 0) << info.err;
  const std::map<int, std::string> categories = categoryNames(info.out);

  const std::vector<std::string> ourLines = splitLines(ours.out);
  const std::vector<std::string> gdalLines = splitLines(gdal.out);
  ASSERT_GE(ourLines.size(), cells.size()) << ours.out;
  ASSERT_GE(gdalLines.size(), cells.size()) << gdal.out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const PatternCell& cell = cells[i];
    SCOPED_TRACE(std::string(cell.where) + ", code " +
                 std::to_string(cell.code) + " at " + cellCentre(cell));
    // Our answer: longitude, latitude, code and name, tab-separated.
    std::istringstream fields(ourLines[i]);
    std::string code;
    std::string name;
    fields.ignore(std::numeric_limits<std::streamsize>::max(), '\t');
    fields.ignore(std::numeric_limits<std::streamsize>::max(), '\t');
    std::getline(fields, code, '\t');
    std::getline(fields, name);
    EXPECT_EQ(code, std::to_string(cell.code)) << ourLines[i];
    EXPECT_EQ(gdalLines[i], std::to_string(cell.code));
    if (cell.code <= kRunCodes - 2) {
      const auto category = categories.find(cell.code);
      ASSERT_NE(category, categories.end()) << info.out;
      EXPECT_EQ(category->second, name);
    } else {
      EXPECT_EQ(categories.count(cell.code), 0U)
          << "a category name for a code landcover_lookup calls " << name;
    }
  }
}

TEST_F(LandcoverGisTest, OnCellEdgesGdalAndTheProgramDifferAsTheDocsSay) {
  struct Case {
    const char* where;
    const char* position;
    std::int32_t column;  // the cell the program reads
    std::int32_t row;
    const char* gdal;  // the code GDAL gives, "" for "off this file"
    bool gdalWest;     // GDAL's other cell: west of the program's, or north
  };
  // The code in each cell the program reads is 10 + its case; GDAL's cell
  // west or north of it holds 30 + its case.
  constexpr Case kCases[] = {
      // The east edge is the meridian of -180 to the program; to GDAL it is
      // column 43200, beyond the file. Likewise the south pole, row 21600.
      {"longitude 180", "180 0", 0, LandCover::kRows / 2, "", false},
      {"latitude -90", "0 -90", LandCover::kColumns / 2, LandCover::kRows - 1,
       "", false},
      // 64.025 is the northern edge of row 3117 and -136.425 the western edge
      // of column 5229; GDAL's quotient falls a hair short of the whole
      // number, into the row or column before.
      {"a parallel on a cell edge", "-4.995833333 64.025", 21000, 3117, "32",
       false},
      {"a meridian on a cell edge", "-136.425 6.6625", 5229, 10000, "33", true},
      // Most edges come out whole in both.
      {"a corner read alike", "-122.4 37.8", 6912, 6264, "14", false},
  };
  const auto offset = [](std::int32_t column, std::int32_t row) {
    return testing_support::cellOffset(static_cast<std::uintmax_t>(column),
                                       static_cast<std::uintmax_t>(row));
  };
  std::vector<FileByte> bytes;
  std::string positions;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    bytes.push_back(
        {offset(c.column, c.row), static_cast<unsigned char>(10 + i)});
    bytes.push_back(
        {c.gdalWest ? offset(c.column - 1, c.row) : offset(c.column, c.row - 1),
         static_cast<unsigned char>(30 + i)});
    positions += std::string(c.position) + "\n";
  }
  ASSERT_TRUE(
      testing_support::makeRaster(dir() / kRasterName, kRasterBytes, bytes));
  fs::copy_file(TERRAIN_LANDCOVER_VRT, dir() / kDescriptionName);
  const ProgramResult ours = run({kRasterName}, positions);
  ASSERT_EQ(ours.exitStatus, 0) << ours.err;
  const ProgramResult gdal = testing_support::runProgram(
      {TERRAIN_GDALLOCATIONINFO, "-valonly", "-wgs84", kDescriptionName}, dir(),
      positions);
  const std::vector<std::string> ourLines = splitLines(ours.out);
  const std::vector<std::string> gdalLines = splitLines(gdal.out);
  ASSERT_EQ(ourLines.size(), std::size(kCases)) << ours.out;
  ASSERT_EQ(gdalLines.size(), std::size(kCases)) << gdal.out << gdal.err;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].where);
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> split;
      std::istringstream line(ourLines[i]);
      for (std::string field; std::getline(line, field, '\t');) {
        split.push_back(field);
      }
      return split;
    }();
    ASSERT_EQ(fields.size(), 4U) << ourLines[i];
    EXPECT_EQ(fields[2], std::to_string(10 + i));
    EXPECT_EQ(gdalLines[i], kCases[i].gdal);
  }
}

}  // namespace
}  // namespace terrain
