// Drives the real landcover_lookup program in temporary directories, on
// rasters the tests make there.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_run.hpp"
#include "tests/support/raster.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::kRasterBytes;
using testing_support::ProgramResult;
using testing_support::splitLines;

constexpr int kFailureStatus = 1;

// Cells of the test raster: San Francisco Bay, the first byte of the file
// (the north-west corner), the crossing of equator and prime meridian, and
// the last byte (the south-east corner).
constexpr std::uintmax_t kBayOffset = 270870900;
constexpr std::uintmax_t kCrossingOffset = 466581600;
constexpr std::uintmax_t kLastOffset = 933119999;

class LandCoverLookupTest : public testing_support::ProgramTest {
 protected:
  LandCoverLookupTest() : ProgramTest(TERRAIN_LANDCOVER_LOOKUP) {}

  // Makes the raster `name` in dir() of `size` zero bytes except `cells`.
  void makeRaster(const std::string& name, std::uintmax_t size,
                  const std::vector<testing_support::FileByte>& cells) {
    testing_support::makeRaster(dir() / name, size, cells);
  }
};

TEST_F(LandCoverLookupTest, PrintsTheClassOfTheCellHoldingThePosition) {
  struct Case {
    const char* longitude;
    const char* latitude;
    std::vector<std::string> echoAndResult;  // the three lines after "File:"
  };
  const Case kCases[] = {
      {"-122.5",
       "37.75",
       {"Longitude: -122.5", "Latitude: 37.75",
        "Value is 16 \"Water Bodies\""}},
      {"-180",
       "90",
       {"Longitude: -180", "Latitude: 90", "Value is 24 \"Snow or Ice\""}},
      {"179.999",
       "-89.999",
       {"Longitude: 179.999", "Latitude: -89.999", "Value is 200 \"Unknown\""}},
      // Off the grid is an answer, not a failure.
      {"200",
       "0",
       {"Longitude: 200", "Latitude: 0", "Value is -1 \"Unknown\""}},
      // Blanks around a number, exponents and values too small for a double
      // are all still numbers.
      {" 0 ",
       "\t1e-999",
       {"Longitude: 0", "Latitude: 0",
        "Value is 1 \"Urban and Built-Up Land\""}},
      {"-1.22499e2",
       "37.749",
       {"Longitude: -122.499", "Latitude: 37.749",
        "Value is 16 \"Water Bodies\""}},
  };
  makeRaster(
      "world.bin", kRasterBytes,
      {{0, 24}, {kBayOffset, 16}, {kCrossingOffset, 1}, {kLastOffset, 200}});
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.longitude << "\" \"" << c.latitude << "\"");
    const ProgramResult result = run({"world.bin", c.longitude, c.latitude});
    std::vector<std::string> expected = {"File: world.bin"};
    expected.insert(expected.end(), c.echoAndResult.begin(),
                    c.echoAndResult.end());
    EXPECT_EQ(splitLines(result.out), expected);
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
  }
}

// The usage lines, for the program at `program`.
std::string usage(const std::string& program) {
  return "Usage: " + program + " <filename> <lon> <lat>\n" +
         "   or: " + program +
         " <filename>   (positions \"<lon> <lat>\", one a line, on standard "
         "input)\n" +
         "   or: " + program + " --help | --version\n";
}

TEST_F(LandCoverLookupTest, WrongArgumentCountPrintsOnlyTheUsage) {
  // The file does not exist: opening it would print a message on stdout.
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"missing.bin", "0"},
      {"missing.bin", "0", "0", "0"},
      {"--help", "--version"},
  };
  for (const std::vector<std::string>& args : kCases) {
    const ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, kFailureStatus) << args.size() << " arguments";
    EXPECT_EQ(result.out, "") << args.size() << " arguments";
    EXPECT_EQ(result.err, usage(TERRAIN_LANDCOVER_LOOKUP))
        << args.size() << " arguments";
  }
}

TEST_F(LandCoverLookupTest, CoordinatesThatAreNotFiniteNumbersAreRejected) {
  struct Case {
    const char* longitude;
    const char* latitude;
    const char* message;
  };
  constexpr Case kCases[] = {
      {"abc", "0", "Invalid longitude: \"abc\""},
      {"", "0", "Invalid longitude: \"\""},
      {" ", "0", "Invalid longitude: \" \""},
      {"12x", "0", "Invalid longitude: \"12x\""},
      {"12 x", "0", "Invalid longitude: \"12 x\""},
      {"nan", "0", "Invalid longitude: \"nan\""},
      {"-inf", "0", "Invalid longitude: \"-inf\""},
      {"1e999", "0", "Invalid longitude: \"1e999\""},
      {"0", "abc", "Invalid latitude: \"abc\""},
      {"0", "", "Invalid latitude: \"\""},
      {"0", "45N", "Invalid latitude: \"45N\""},
      {"0", "NAN", "Invalid latitude: \"NAN\""},
      {"0", "inf", "Invalid latitude: \"inf\""},
      {"0", "-1e999", "Invalid latitude: \"-1e999\""},
      // The longitude is judged first.
      {"x", "y", "Invalid longitude: \"x\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.longitude << "\" \"" << c.latitude << "\"");
    // The file does not exist: opening it would print a message on stdout.
    const ProgramResult result = run({"missing.bin", c.longitude, c.latitude});
    EXPECT_EQ(result.exitStatus, kFailureStatus);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              std::string(c.message) + " is not a finite number of degrees\n");
  }
}

TEST_F(LandCoverLookupTest, UnusableRastersEndTheRunAfterTheEchoLines) {
  struct Case {
    const char* name;
    const char* file;
    const char* out;  // the line after the echo lines, if any
    const char* err;
  };
  constexpr Case kCases[] = {
      {"missing file", "missing.bin", "Failed to open missing.bin",
       "missing.bin: No such file or directory\n"},
      {"directory", "rasters", "Failed to open rasters",
       "rasters: Is a directory\n"},
      {"short file", "short.bin", nullptr,
       "Died with exception: Failed to read character\n"},
  };
  fs::create_directory(dir() / "rasters");
  // Long enough for the first row, too short for the position's row.
  makeRaster("short.bin", 43200, {{0, 16}});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run({c.file, "-122.5", "37.75"});
    std::vector<std::string> expected = {
        std::string("File: ") + c.file, "Longitude: -122.5", "Latitude: 37.75"};
    if (c.out != nullptr) expected.push_back(c.out);
    EXPECT_EQ(splitLines(result.out), expected);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, kFailureStatus);
  }
}

}  // namespace
}  // namespace terrain
