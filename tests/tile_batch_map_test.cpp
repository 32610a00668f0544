// What --map draws and when: the map a run leaves is read back with an XML
// parser and rendered with a real SVG renderer, as a person would open it,
// and the run around it must stay what it is without the map.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program_run.hpp"
#include "tests/tile_batch_fixture.hpp"
#include "tile_batch/map_recorder.hpp"
#include "tile_batch/tile_map.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::joinLines;
using testing_support::kBuilderPatience;
using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::splitLines;
using testing_support::TileBatchTest;
using testing_support::tilePath;
using testing_support::waitUntil;
using testing_support::withoutBuildEnds;
using testing_support::writeFile;

// The tiles of the work tree every test lays out: three of the sweep
// (its first two buckets and its last), one of the polar row's first
// bucket, and one in a bucket the sweep never visits, the 4-degree one at
// -180 of the 8-degree row at 88.
constexpr const char* kSecondIndex = "452529";
constexpr const char* kLastIndex = "2960632";
constexpr const char* kUnvisitedIndex = "11392";
const char* const kTreeTiles[] = {kFirstIndex, kSecondIndex, kPolarIndex,
                                  kLastIndex, kUnvisitedIndex};

// Reads the map back: "<index> <state>[ marked]" per tile element, then
// "legend <state>: <count>" per legend entry, or fails the test.
class MapTest : public TileBatchTest {
 protected:
  void SetUp() override {
    if (std::string(TERRAIN_PYTHON3).find("NOTFOUND") != std::string::npos) {
      if (std::getenv("CI") != nullptr) FAIL() << "python3 is not installed";
      GTEST_SKIP() << "python3 is not installed";
    }
  }

  void layOutTree() const {
    for (const char* index : kTreeTiles) addElevation(tilePath(index), ".arr");
  }

  // Returns the lines map_read_back.py prints for the map `name`.
  std::vector<std::string> readMap(const std::string& name) const {
    const ProgramResult read =
        testing_support::runProgram({TERRAIN_PYTHON3, TERRAIN_MAP_READ_BACK,
                                     "tiles", (dir() / name).string()},
                                    dir());
    EXPECT_EQ(read.exitStatus, 0) << read.err;
    return splitLines(read.out);
  }

  // Returns the colour ("rrggbb") the renderer gives the map `name` at the
  // position (degrees), rendered at twice its size so that a pixel lies
  // well inside a tile.
  std::string colourAt(const std::string& name, double longitude,
                       double latitude) const {
    constexpr double kZoom = 2;
    const MapPoint point = mapPoint(longitude, latitude);
    const std::string left = std::to_string(-std::lround(point.x * kZoom));
    const std::string top = std::to_string(-std::lround(point.y * kZoom));
    const ProgramResult render = testing_support::runProgram(
        {TERRAIN_RSVG_CONVERT, "--zoom=2", "--left=" + left, "--top=" + top,
         "--page-width=1", "--page-height=1", "--output=pixel.png", name},
        dir());
    EXPECT_EQ(render.exitStatus, 0) << render.err;
    const ProgramResult pixel = testing_support::runProgram(
        {TERRAIN_PYTHON3, TERRAIN_MAP_READ_BACK, "pixels",
         (dir() / "pixel.png").string(), "0", "0"},
        dir());
    EXPECT_EQ(pixel.exitStatus, 0) << pixel.err;
    return pixel.out.empty() ? "" : pixel.out.substr(0, pixel.out.size() - 1);
  }
};

// Returns the lines readMap gives for tiles in the states of `states`
// ("<index> <state>"), with the legend counted from them.
std::vector<std::string> expectedMap(const std::vector<std::string>& states) {
  // The legend lists the states in this order, each that occurs once.
  const char* const kOrder[] = {"built",        "failed", "interrupted",
                                "not reached",  "listed", "not in this run",
                                "never visited"};
  std::vector<std::string> lines = states;
  std::map<std::string, int> counts;
  for (const std::string& line : states) {
    std::string state = line.substr(line.find(' ') + 1);
    if (state.size() > 7 && state.substr(state.size() - 7) == " marked") {
      state.resize(state.size() - 7);
    }
    ++counts[state];
  }
  for (const char* state : kOrder) {
    if (counts.count(state) != 0) {
      lines.push_back("legend " + std::string(state) + ": " +
                      std::to_string(counts[state]));
    }
  }
  return lines;
}

// Returns `lines` with the tile lines sorted by index as the map holds
// them (grouped by state, in sweep order within a group), so that two
// lists compare as sets while the legend keeps its order.
std::vector<std::string> tilesSorted(std::vector<std::string> lines) {
  const auto legend = std::find_if(
      lines.begin(), lines.end(),
      [](const std::string& line) { return line.rfind("legend ", 0) == 0; });
  std::sort(lines.begin(), legend,
            [](const std::string& a, const std::string& b) {
              return std::stol(a) < std::stol(b);
            });
  return lines;
}

TEST_F(MapTest, TheMapShowsWhatBecameOfEachTileWithData) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* broken;  // the tile whose data is broken, or nullptr
    int exitStatus;
    std::vector<std::string> tiles;  // "<index> <state>", in index order
  };
  const Case kCases[] = {
      {"a sweep that builds every tile",
       {"work/", "out/", "--map", "m.svg"},
       nullptr,
       0,
       {"11392 never visited marked", "452528 built", "452529 built",
        "2960576 built", "2960632 built"}},
      {"a sweep that stops at a failure",
       {"--map=m.svg", "work/", "out/"},
       kSecondIndex,
       kTileBatchFailure,
       {"11392 never visited marked", "452528 built", "452529 failed",
        "2960576 not reached", "2960632 not reached"}},
      {"a sweep that keeps going",
       {"work/", "--map", "m.svg", "--keep-going", "out/"},
       kSecondIndex,
       kTileBatchFailure,
       {"11392 never visited marked", "452528 built", "452529 failed",
        "2960576 built", "2960632 built"}},
      {"a sweep from the polar row",
       {"--from", kPolarIndex, "--map", "m.svg", "work/", "out/"},
       nullptr,
       0,
       {"11392 never visited marked", "452528 not in this run",
        "452529 not in this run", "2960576 built", "2960632 built"}},
      {"a listing",
       {"--list", "work/", "out/", "--map", "m.svg"},
       nullptr,
       0,
       {"11392 never visited marked", "452528 listed", "452529 listed",
        "2960576 listed", "2960632 listed"}},
      {"a listing from the polar row",
       {"--list", "--from", kPolarIndex, "--map", "m.svg", "work/", "out/"},
       nullptr,
       0,
       {"11392 never visited marked", "452528 not in this run",
        "452529 not in this run", "2960576 listed", "2960632 listed"}},
      {"one tile of the sweep",
       {"--tile", kSecondIndex, "work/", "out/", "--map", "m.svg"},
       nullptr,
       0,
       {"11392 never visited marked", "452528 not in this run", "452529 built",
        "2960576 not in this run", "2960632 not in this run"}},
      {"tiles named one by one, stopped at a failure",
       {"--tile", kFirstIndex, "--map", "m.svg", "--tile", kSecondIndex,
        "--tile", kLastIndex, "work/", "out/"},
       kSecondIndex,
       kTileBatchFailure,
       {"11392 never visited marked", "452528 built", "452529 failed",
        "2960576 not in this run", "2960632 not reached"}},
      {"tiles named one by one, going on past a failure",
       {"--keep-going", "--tile", kSecondIndex, "--tile", kLastIndex, "--map",
        "m.svg", "work/", "out/"},
       kSecondIndex,
       kTileBatchFailure,
       {"11392 never visited marked", "452528 not in this run", "452529 failed",
        "2960576 not in this run", "2960632 built"}},
      {"one tile in a bucket the sweep never visits",
       {"--map", "m.svg", "--tile", kUnvisitedIndex, "work/", "out/"},
       nullptr,
       0,
       {"11392 built marked", "452528 not in this run",
        "452529 not in this run", "2960576 not in this run",
        "2960632 not in this run"}},
  };
  useBuilder("fails_if_broken.sh");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    useBuilder("fails_if_broken.sh");
    layOutTree();
    if (c.broken != nullptr)
      writeFile(dir() / ("broken-" + std::string(c.broken)), "");
    // The same run without the map: the map changes nothing of it.
    std::vector<std::string> plainArgs;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      if (c.args[i] == "--map") {
        ++i;
      } else if (c.args[i].rfind("--map=", 0) != 0) {
        plainArgs.push_back(c.args[i]);
      }
    }
    const ProgramResult plain = run(plainArgs);
    const ProgramResult mapped = run(c.args);
    EXPECT_EQ(mapped.exitStatus, c.exitStatus);
    EXPECT_EQ(plain.exitStatus, c.exitStatus);
    EXPECT_EQ(mapped.out, plain.out);
    EXPECT_EQ(withoutBuildEnds(mapped.err), withoutBuildEnds(plain.err));
    EXPECT_EQ(tilesSorted(readMap("m.svg")), expectedMap(c.tiles));
    // Replaced whole: nothing is left beside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"),
                std::string::npos)
          << entry.path();
    }
  }
}

TEST_F(MapTest, ARendererShowsEachTileInTheColourOfItsState) {
  if (std::string(TERRAIN_RSVG_CONVERT).empty()) {
    if (std::getenv("CI") != nullptr) {
      FAIL() << "rsvg-convert is not installed (Debian package librsvg2-bin)";
    }
    GTEST_SKIP() << "rsvg-convert is not installed (Debian package "
                    "librsvg2-bin)";
  }
  struct Case {
    const char* name;
    double longitude;  // the middle of the tile's bucket
    double latitude;
    const char* colour;
  };
  const Case kCases[] = {
      {"452528 built", -152.75, 68.8125, "009e73"},
      {"452529 failed", -152.25, 68.8125, "d55e00"},
      {"2960576 built, the east half of the polar row", 95, 89.0625, "009e73"},
      {"2960632 not reached, the last bucket", 90, 89.9375, "56b4e9"},
      {"11392 never visited, at -180 in the 8-degree row", -178, 88.0625,
       "cc79a7"},
      {"the polar row's west half, without data", -95, 89.0625, "ececec"},
      {"a bucket without data", 45.25, 75.0625, "ececec"},
  };
  useBuilder("fails_if_broken.sh");
  layOutTree();
  writeFile(dir() / "broken-452529", "");
  // Stopped at the second tile: the polar ones are not reached.
  const ProgramResult result = run({"--map", "m.svg", "work/", "out/"});
  ASSERT_EQ(result.exitStatus, kTileBatchFailure);
  // The polar tile was not reached either; build it on its own, keeping
  // the first map's colours apart from the second's.
  const ProgramResult polar =
      run({"--from", kPolarIndex, "--map", "polar.svg", "work/", "out/"});
  ASSERT_EQ(polar.exitStatus, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool polarTile = std::string(c.name).rfind("2960576", 0) == 0;
    EXPECT_EQ(
        colourAt(polarTile ? "polar.svg" : "m.svg", c.longitude, c.latitude),
        c.colour);
  }
}

TEST_F(MapTest, AStopDuringABuildLeavesTheMapOfWhereTheRunStood) {
  useBuilder("slow_build.sh");
  layOutTree();
  const std::unique_ptr<ChildProcess> run =
      start({"work/", "out/", "--map", "m.svg"});
  ASSERT_TRUE(builderMade("started"));
  ::kill(run->pid(), SIGTERM);
  const ProgramResult result = run->finish();
  EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
  EXPECT_EQ(
      result.err.rfind(testing_support::stoppedInFirstBuild("SIGTERM"), 0), 0U)
      << result.err;
  EXPECT_EQ(tilesSorted(readMap("m.svg")),
            expectedMap({"11392 never visited marked", "452528 interrupted",
                         "452529 not reached", "2960576 not reached",
                         "2960632 not reached"}));
}

TEST_F(MapTest, ALongRunRewritesItsMapAsBuildsEnd) {
  useBuilder("wait_for_go.sh");
  addElevation(kFirstTile, ".arr");
  addElevation(kSecondTile, ".arr");
  const std::unique_ptr<ChildProcess> run =
      start({"--map", "m.svg", "work/", "out/"});
  ASSERT_TRUE(builderMade("started-452528"));
  // Drawn once the tiles ahead are known, before the first build.
  ASSERT_TRUE(builderMade("m.svg"));
  EXPECT_EQ(readMap("m.svg"),
            expectedMap({"452528 not reached", "452529 not reached"}));
  // A build that ends once the last drawing is old enough is drawn.
  const auto patience = MapRecorder::kRewriteInterval + std::chrono::seconds(1);
  std::this_thread::sleep_for(patience);
  writeFile(dir() / "go-452528", "");
  ASSERT_TRUE(builderMade("started-452529"));
  EXPECT_EQ(readMap("m.svg"),
            expectedMap({"452528 built", "452529 not reached"}));
  writeFile(dir() / "go-452529", "");
  const ProgramResult result = run->finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readMap("m.svg"), expectedMap({"452528 built", "452529 built"}));
}

TEST_F(MapTest, AMapThatCannotBeWrittenIsAWarningAndChangesNothingElse) {
  struct Case {
    const char* name;
    const char* map;
    const char* warning;
  };
  const Case kCases[] = {
      {"a directory", "maps",
       "tile_batch: warning: cannot write map maps: Is a directory\n"},
      {"a missing directory", "missing/m.svg",
       "tile_batch: warning: cannot write map missing/m.svg: No such file "
       "or directory\n"},
  };
  useBuilder("fails_if_broken.sh");
  addElevation(kFirstTile, ".arr");
  fs::create_directory(dir() / "maps");
  const ProgramResult plain = run({"work/", "out/"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* form : {"sweep", "list"}) {
      SCOPED_TRACE(form);
      const bool list = std::string(form) == "list";
      std::vector<std::string> args = {"work/", "out/", "--map", c.map};
      if (list) args.push_back("--list");
      const ProgramResult mapped = run(args);
      EXPECT_EQ(mapped.exitStatus, 0);
      if (list) {
        EXPECT_EQ(mapped.out, std::string(kFirstIndex) + "\n");
        EXPECT_EQ(mapped.err, c.warning);
      } else {
        EXPECT_EQ(mapped.out, plain.out);
        // Said once, before the summary, however often it was tried.
        EXPECT_EQ(withoutBuildEnds(mapped.err),
                  c.warning + withoutBuildEnds(plain.err));
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(dir() / "maps"));
}

TEST_F(MapTest, AMapNeverWritesThroughASymbolicLink) {
  useBuilder("fails_if_broken.sh");
  addElevation(kFirstTile, ".arr");
  writeFile(dir() / "mine.txt", "a file of the user's\n");
  fs::create_symlink("mine.txt", dir() / "m.svg");
  const ProgramResult result = run({"--map", "m.svg", "work/", "out/"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir() / "mine.txt"), "a file of the user's\n");
  EXPECT_FALSE(fs::is_symlink(dir() / "m.svg"));
  EXPECT_EQ(readMap("m.svg"), expectedMap({"452528 built"}));
}

TEST_F(MapTest, AJobLogColoursTheMapOfAListing) {
  layOutTree();
  // GNU parallel's columns: Seq Host Starttime JobRuntime Send Receive
  // Exitval Signal Command. A tile's last line counts.
  const std::string tab = "\t";
  const auto line = [&tab](const char* exitStatus, const char* signal,
                           const std::string& tile) {
    return "1" + tab + ":" + tab + "1700000000.000" + tab + "1.0" + tab + "0" +
           tab + "0" + tab + exitStatus + tab + signal + tab +
           "test -e construct || ln -s ../construct .; tile_batch --tile " +
           tile + " \"$W\" \"$O\"\n";
  };
  writeFile(dir() / "builds.log",
            "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal"
            "\tCommand\n" +
                line("0", "0", kFirstIndex) + line("255", "0", kSecondIndex) +
                line("0", "0", kSecondIndex) + line("255", "0", kLastIndex) +
                line("0", "15", kPolarIndex) + line("0", "0", kUnvisitedIndex));
  const ProgramResult plain = run({"--list", "work/", "out/"});
  const ProgramResult result = run(
      {"--list", "--map", "m.svg", "--map-log", "builds.log", "work/", "out/"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(result.err, plain.err);
  EXPECT_EQ(tilesSorted(readMap("m.svg")),
            expectedMap({"11392 built marked", "452528 built", "452529 built",
                         "2960576 interrupted", "2960632 failed"}));

  // A tile listed that no build of the log names is still to build.
  writeFile(dir() / "builds.log", line("0", "0", kFirstIndex));
  ASSERT_EQ(run({"--list", "--map", "m.svg", "--map-log", "builds.log", "work/",
                 "out/"})
                .exitStatus,
            0);
  EXPECT_EQ(tilesSorted(readMap("m.svg")),
            expectedMap({"11392 never visited marked", "452528 built",
                         "452529 not reached", "2960576 not reached",
                         "2960632 not reached"}));
}

TEST_F(MapTest, AMapOptionMisusedIsRefusedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  };
  const Case kCases[] = {
      {{"work/", "out/", "--map"},
       "tile_batch: --map needs a file name after it\n"},
      {{"--list", "work/", "out/", "--map", "m.svg", "--map-log"},
       "tile_batch: --map-log needs a file name after it\n"},
      {{"--map-log", "builds.log", "--map", "m.svg", "work/", "out/"},
       "tile_batch: --map-log goes with --list and --map\n"},
      {{"--list", "--map-log", "builds.log", "work/", "out/"},
       "tile_batch: --map-log goes with --list and --map\n"},
      {{"--list", "--map", "m.svg", "--map-log", "none.log", "work/", "out/"},
       "tile_batch: cannot read job log none.log: No such file or "
       "directory\n"},
  };
  layOutTree();
  for (const Case& c : kCases) {
    SCOPED_TRACE(joinLines(c.args));
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, std::string(c.problem).size()), c.problem);
    EXPECT_FALSE(fs::exists(dir() / "m.svg"));
  }
}

}  // namespace
}  // namespace terrain
