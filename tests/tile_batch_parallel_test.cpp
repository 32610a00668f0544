// Drives tile_batch's --list and --tile forms in temporary directories, and
// runs the recipes of the page on many cores and machines as they stand
// there, with GNU parallel and stand-ins for ssh and Slurm's sbatch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bucket/bucket.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program_run.hpp"
#include "tests/tile_batch_fixture.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::splitLines;
using testing_support::withoutBuildEnds;
using testing_support::writeFile;

constexpr const char* kLoop = "Too many levels of symbolic links";

// Tiles across the bands of the sweep, in sweep order: the first bucket, the
// second row's westernmost, and one each of the 1, 2 and 8 degree bands and
// of the polar row.
struct Tile {
  const char* index;
  const char* path;  // under the work base, without the suffix
};
constexpr Tile kBandTiles[] = {
    {"452528", "DEM-3/w160n60/w153n68/452528"},
    {"10168", "DEM-3/w180n60/w180n68/10168"},
    {"3123872", "DEM-3/e010n80/e010n80/3123872"},
    {"3025800", "DEM-3/e000n80/e004n84/3025800"},
    {"2829472", "DEM-3/w010n80/w008n88/2829472"},
    {"2960632", "DEM-3/e000n80/e000n89/2960632"},
};

class TileBatchParallelTest : public testing_support::TileBatchTest {
 protected:
  // Makes the band tiles, all but one as .arr, in an order of their own.
  void addBandTiles() const {
    for (const int i : {5, 0, 3, 1, 4, 2}) {
      addElevation(kBandTiles[i].path, i == 3 ? ".arr.gz" : ".arr");
    }
  }
};

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> bandIndices(std::size_t from) {
  std::vector<std::string> indices;
  for (std::size_t i = from; i < std::size(kBandTiles); ++i) {
    indices.emplace_back(kBandTiles[i].index);
  }
  return indices;
}

// --- --list -----------------------------------------------------------------

TEST_F(TileBatchParallelTest, ListPrintsThePresentTilesInSweepOrder) {
  addBandTiles();
  // A bucket of the grid that the sweep never visits.
  addElevation("DEM-3/e000n00/e000n00/2954880", ".arr");
  const ProgramResult result = run({"--list", "work/", "out/"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, joinLines(bandIndices(0)));
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(dir() / "result"));

  // A sweep builds exactly these, in this order.
  useBuilder("succeed.sh");
  ASSERT_EQ(run({"work/", "out/"}).exitStatus, 0);
  std::string built;
  const std::vector<std::string> args =
      splitLines(readFile(dir() / "builder-args"));
  for (std::size_t i = 2; i < args.size(); i += 3) built += args[i] + "\n";
  EXPECT_EQ(built, result.out);
}

TEST_F(TileBatchParallelTest, ListFromABucketStartsThere) {
  addBandTiles();
  struct Case {
    const char* from;
    std::vector<std::string> listed;
    int exitStatus;
    const char* err;
  };
  const Case kCases[] = {
      {"452528", bandIndices(0), 0, ""},
      {"10168", bandIndices(1), 0, ""},
      // A bucket without data, in the 1-degree band's first row.
      {"3123840", bandIndices(2), 0, ""},
      {"2960632", bandIndices(5), 0, ""},
      {"abc",
       {},
       kFailureStatus,
       "tile_batch: --from abc: not a decimal number\n"},
      {"2954880",
       {},
       kFailureStatus,
       "tile_batch: --from 2954880: a bucket the sweep never visits: it lies "
       "south of latitude 68.75, where the sweep starts (--tile builds it on "
       "its own)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.from);
    const ProgramResult result =
        run({"--list", "--from", c.from, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, joinLines(c.listed));
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(TileBatchParallelTest, ListStopsAtAFileItCannotCheck) {
  addElevation(kBandTiles[0].path, ".arr");
  addElevation(kBandTiles[1].path, ".arr");
  // The chunk of the 1-degree band's first tiles east of longitude 10 loops.
  fs::create_directory_symlink("e010n80", dir() / "work/DEM-3/e010n80");
  const ProgramResult result = run({"--list", "work/", "out/"});
  EXPECT_EQ(result.exitStatus, kFailureStatus);
  EXPECT_EQ(result.out, joinLines({"452528", "10168"}));
  EXPECT_EQ(
      result.err,
      std::string("Cannot check work/DEM-3/e010n80/e010n80/3123840.arr: ") +
          kLoop + "\n");
}

TEST_F(TileBatchParallelTest, ListOfATreeWithoutTilesIsEmpty) {
  struct Case {
    const char* name;
    bool demDirectory;
    const char* err;
  };
  const Case kCases[] = {
      {"an empty DEM-3", true, ""},
      {"no DEM-3 at all", false,
       "tile_batch: warning: work/DEM-3 is not a directory (No such file or "
       "directory): no tile can be found there\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir() / "work");
    if (c.demDirectory) fs::create_directories(dir() / "work/DEM-3");
    const ProgramResult result = run({"--list", "work/", "out/"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// --- --tile -----------------------------------------------------------------

TEST_F(TileBatchParallelTest, TileBuildsAsTheSweepBuildsIt) {
  useBuilder("succeed.sh");
  struct Case {
    const Tile& tile;
    const char* suffix;
    const char* summary;
  };
  const Case kCases[] = {
      {kBandTiles[0], ".arr.gz",
       "tile_batch: 1 bucket visited, 1 tile built\n"},
      {kBandTiles[3], ".arr",
       "tile_batch: started at bucket 3025800, 1 bucket visited, 1 tile "
       "built\n"},
      {kBandTiles[5], ".arr",
       "tile_batch: started at bucket 2960632, 1 bucket visited, 1 tile "
       "built\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tile.index);
    fs::remove_all(dir() / "work");
    fs::remove(dir() / "builder-args");
    addElevation(c.tile.path, c.suffix);
    // What the sweep prints for the tile: its trace line and its build.
    const ProgramResult sweep = run({"work/", "out/"});
    ASSERT_EQ(sweep.exitStatus, 0);
    const std::vector<std::string> sweepLines = splitLines(sweep.out);
    const std::vector<std::string> build = {
        std::string("./construct work/ out/ ") + c.tile.index +
            " > result 2>&1",
        std::string("building tile ") + c.tile.index, kSuccess};
    const auto at = std::find(sweepLines.begin(), sweepLines.end(), build[0]);
    ASSERT_NE(at, sweepLines.end());
    ASSERT_EQ(std::vector<std::string>(at, at + 3), build);

    fs::remove(dir() / "builder-args");
    const ProgramResult result = run({"--tile", c.tile.index, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(splitLines(result.out), std::vector<std::string>(at - 1, at + 3));
    EXPECT_EQ(withoutBuildEnds(result.err), c.summary);
    EXPECT_EQ(readFile(dir() / "builder-args"),
              std::string("work/\nout/\n") + c.tile.index + "\n");
  }
}

TEST_F(TileBatchParallelTest, TileThatFailsOrCannotBeBuiltFailsTheRun) {
  struct Case {
    const char* name;
    const char* index;
    std::function<void(const fs::path& dir)> make;
    std::vector<std::string> out;
    std::string err;
  };
  const std::string loopCheck =
      std::string("Cannot check work/DEM-3/w160n60/w153n68/452528.arr: ") +
      kLoop;
  const Case kCases[] = {
      {"a build without the success line",
       "452528",
       [](const fs::path&) {},
       {"Bucket = -153:0, 68:6", "./construct work/ out/ 452528 > result 2>&1",
        "building tile 452528", "no elevation data for 452528", kBuildFailed},
       "tile_batch: 1 bucket visited, 0 tiles built, tile 452528 failed: its "
       "report holds no success line; builder exited with status 1\n"},
      {"a file that cannot be checked",
       "452528",
       [](const fs::path& d) {
         fs::remove_all(d / "work");
         fs::create_directories(d / "work/DEM-3");
         fs::create_directory_symlink("w160n60", d / "work/DEM-3/w160n60");
       },
       {"Bucket = -153:0, 68:6", loopCheck, kBuildFailed},
       "tile_batch: 1 bucket visited, 0 tiles built, tile 452528 could not "
       "be checked: " +
           loopCheck + "\n"},
      {"a tile without elevation data",
       "452529",
       [](const fs::path&) {},
       {},
       "tile_batch: tile 452529 has no elevation data under work/\n"},
      {"not a number",
       "45x",
       [](const fs::path&) {},
       {},
       "tile_batch: --tile 45x: not a decimal number\n"},
      {"no bucket of the grid",
       "452533",
       [](const fs::path&) {},
       {},
       "tile_batch: --tile 452533: not a bucket of the grid\n"},
      {"a bucket the sweep never visits, without elevation data",
       "2954880",
       [](const fs::path&) {},
       {},
       "tile_batch: tile 2954880 has no elevation data under work/ (a bucket "
       "the sweep never visits: it lies south of latitude 68.75, where the "
       "sweep starts)\n"},
      // As from a slot directory given a work base relative to the one above.
      {"a work base without DEM-3",
       "452528",
       [](const fs::path& d) { fs::remove_all(d / "work/DEM-3"); },
       {},
       "tile_batch: warning: work/DEM-3 is not a directory (No such file or "
       "directory): no tile can be found there\n"
       "tile_batch: tile 452528 has no elevation data under work/\n"},
  };
  useBuilder("fail.sh");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir() / "work");
    fs::remove(dir() / "result");
    addElevation(kBandTiles[0].path, ".arr");
    c.make(dir());
    const ProgramResult result = run({"--tile", c.index, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, kFailureStatus);
    EXPECT_EQ(splitLines(result.out), c.out);
    EXPECT_EQ(withoutBuildEnds(result.err), c.err);
    // Only a build makes a report.
    EXPECT_EQ(fs::exists(dir() / "result"), c.out.size() > 3);
  }
}

// Buckets of the grid that the sweep never visits, with their files: the
// first row west of the sweep's start, the 4-degree bucket at -180 of the
// 8-degree rows, a polar row's name at -180, and one far south.
struct Unvisited {
  Tile tile;
  const char* trace;
};
constexpr Unvisited kUnvisited[] = {
    {{"337840", "DEM-3/w160n60/w160n68/337840"}, "Bucket = -160:0, 68:6"},
    {{"11392", "DEM-3/w180n80/w180n88/11392"}, "Bucket = -180:0, 88:0"},
    {{"11512", "DEM-3/w180n80/w180n89/11512"}, "Bucket = -180:0, 89:7"},
    {{"2954880", "DEM-3/e000n00/e000n00/2954880"}, "Bucket = 0:0, 0:0"},
};

TEST_F(TileBatchParallelTest, TileBuildsBucketsTheSweepNeverVisits) {
  useBuilder("succeed.sh");
  for (const Unvisited& u : kUnvisited) {
    SCOPED_TRACE(u.tile.index);
    fs::remove_all(dir() / "work");
    fs::remove(dir() / "builder-args");
    addElevation(u.tile.path, ".arr");
    const ProgramResult result = run({"--tile", u.tile.index, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(splitLines(result.out),
              (std::vector<std::string>{
                  u.trace,
                  std::string("./construct work/ out/ ") + u.tile.index +
                      " > result 2>&1",
                  std::string("building tile ") + u.tile.index, kSuccess}));
    EXPECT_EQ(withoutBuildEnds(result.err),
              std::string("tile_batch: started at bucket ") + u.tile.index +
                  ", 1 bucket visited, 1 tile built\n");
    EXPECT_EQ(readFile(dir() / "builder-args"),
              std::string("work/\nout/\n") + u.tile.index + "\n");
  }
}

TEST_F(TileBatchParallelTest, ListNamesTheTilesTheSweepNeverVisits) {
  struct Case {
    std::vector<std::size_t> unvisited;  // of kUnvisited
    const char* err;
  };
  const Case kCases[] = {
      {{0},
       "tile_batch: 1 tile with elevation data lies in buckets the sweep "
       "never visits, not listed: 337840; build it with --tile <index>\n"},
      // The far south is not the sweep's stretch: its tiles are not named.
      {{3, 2, 1, 0},
       "tile_batch: 3 tiles with elevation data lie in buckets the sweep "
       "never visits, not listed: 337840 11392 11512; build each with --tile "
       "<index>\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.err);
    fs::remove_all(dir() / "work");
    addBandTiles();
    for (const std::size_t i : c.unvisited) {
      addElevation(kUnvisited[i].tile.path, ".arr");
    }
    for (const char* from : {"452528", "2960632"}) {
      const ProgramResult result =
          run({"--list", "--from", from, "work/", "out/"});
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.out,
                joinLines(bandIndices(from == std::string("452528") ? 0 : 5)));
      EXPECT_EQ(result.err, c.err);
    }
  }
  // A file there that cannot be checked fails the listing as any other: the
  // chunk of the 8-degree rows at -180, which only that bucket reaches.
  fs::remove_all(dir() / "work/DEM-3/w180n80/w180n88");
  fs::create_directory_symlink("w180n88", dir() / "work/DEM-3/w180n80/w180n88");
  const ProgramResult result = run({"--list", "work/", "out/"});
  EXPECT_EQ(result.exitStatus, kFailureStatus);
  EXPECT_EQ(result.out, joinLines(bandIndices(0)));
  EXPECT_EQ(result.err,
            std::string("Cannot check work/DEM-3/w180n80/w180n88/11392.arr: ") +
                kLoop + "\n");
}

// --- Where the options stand ------------------------------------------------

TEST_F(TileBatchParallelTest, ListAndTileStandAnywhereAsFromDoes) {
  useBuilder("succeed.sh");
  addElevation(kBandTiles[0].path, ".arr");
  const std::vector<std::string> build = {
      "Bucket = -153:0, 68:6", "./construct work/ out/ 452528 > result 2>&1",
      "building tile 452528", kSuccess};
  const std::string built = "tile_batch: 1 bucket visited, 1 tile built\n";
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::vector<std::string> out;
    std::string err;
  };
  const Case kCases[] = {
      {{"work/", "out/", "--list"}, 0, {"452528"}, ""},
      {{"--from", "452528", "work/", "--list", "out/", "x"},
       0,
       {"452528"},
       "tile_batch: ignoring extra argument x\n"},
      {{"work/", "out/", "--tile", "452528"}, 0, build, built},
      // --tile names its bucket itself.
      {{"--from", "452529", "--tile", "452528", "work/", "out/"},
       0,
       build,
       "tile_batch: ignoring extra argument --from\n"
       "tile_batch: ignoring extra argument 452529\n" +
           built},
      // A value joined by "=", as scripts often write it.
      {{"--tile=452528", "work/", "out/"}, 0, build, built},
      {{"--list", "work/", "out/", "--from=452528"}, 0, {"452528"}, ""},
      // After "--", a work base may start with "--".
      {{"--list", "--", "--work/", "out/"}, 0, {"452528"}, ""},
  };
  fs::create_directory_symlink("work", dir() / "--work");
  for (const Case& c : kCases) {
    std::string row;
    for (const std::string& arg : c.args) row += arg + " ";
    SCOPED_TRACE(row);
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(splitLines(result.out), c.out);
    EXPECT_EQ(withoutBuildEnds(result.err), c.err);
  }
}

// --- The recipes for many cores and machines --------------------------------

// The tiles of the recipes: every row of five 1-degree chunks, in sweep order.
std::vector<std::string> recipeTiles() {
  constexpr int kFirstLon = 10;
  constexpr int kChunks = 5;
  constexpr int kLatitude = 80;
  constexpr double kMiddle = 0.5;
  std::vector<std::string> tiles;
  for (int y = 0; y < Bucket::kRowsPerDegree; ++y) {
    for (int lon = kFirstLon; lon < kFirstLon + kChunks; ++lon) {
      tiles.push_back(
          Bucket(lon + kMiddle, kLatitude + (y + kMiddle) * Bucket::kHeight)
              .indexString());
    }
  }
  return tiles;
}

// Returns the shell commands of the page's block marked `name`, as in
// "```sh one-machine".
std::string recipe(const std::string& name) {
  const std::string page = readFile(TERRAIN_PARALLEL_PAGE);
  const std::string opening = "```sh " + name + "\n";
  const std::size_t start = page.find(opening);
  if (start == std::string::npos) return "";
  const std::size_t body = start + opening.size();
  return page.substr(body, page.find("```", body) - body);
}

// The jobs the one-machine recipe runs at once.
constexpr int kSlots = 8;

// Runs the page's recipes in a build directory: ./construct, a work tree of
// the recipe tiles and an output directory.
class RecipeTest : public TileBatchParallelTest {
 protected:
  void SetUp() override {
    const ProgramResult version =
        runProgram({"/bin/sh", "-c", "parallel --version"}, dir());
    if (version.out.rfind("GNU parallel", 0) != 0) {
      if (std::getenv("CI") != nullptr) {
        FAIL() << "GNU parallel not found; .ci/run installs it";
      }
      GTEST_SKIP() << "GNU parallel not found (Debian package parallel): "
                      "apt-get install parallel";
    }
    useBuilder("slot_build.sh");
    for (const std::string& tile : recipeTiles()) {
      addElevation(testing_support::tilePath(tile), ".arr");
    }
  }

  // Runs the block `name` with sh -e in dir(), the tools first on the PATH
  // and `env` (NAME=value) in the environment.
  ProgramResult runRecipe(const std::string& name,
                          const std::vector<std::string>& env = {}) const {
    const std::string commands = recipe(name);
    EXPECT_NE(commands, "") << "no block " << name;
    const char* path = std::getenv("PATH");
    std::vector<std::string> argv = {
        "/usr/bin/env",
        "PATH=" + (dir() / "bin").string() + ":" +
            fs::path(TERRAIN_TILE_BATCH).parent_path().string() + ":" +
            fs::path(TERRAIN_LANDCOVER_LOOKUP).parent_path().string() + ":" +
            (path != nullptr ? path : "/usr/bin:/bin"),
        "HOME=" + dir().string(), "TILE_LOG=" + log().string()};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {"/bin/sh", "-ec", commands});
    return runProgram(argv, dir());
  }

  fs::path log() const { return dir() / "tiles-built"; }

  // Returns how many times each tile was built, by the directory it was
  // built in, from the builder's log; fails the test for a directory that
  // `inPlace` does not accept.
  std::map<std::string, int> builtTiles(
      const std::function<bool(const std::string& tile, const fs::path& where)>&
          inPlace) const {
    std::map<std::string, int> built;
    for (const std::string& line : splitLines(readFile(log()))) {
      const std::string tile = line.substr(0, line.find(' '));
      const fs::path where = line.substr(line.find(' ') + 1);
      EXPECT_TRUE(inPlace(tile, where)) << line;
      ++built[tile];
    }
    return built;
  }

  // Returns true when `where` is a slot directory of `slots` at most.
  bool inSlot(const fs::path& where, int slots) const {
    for (int slot = 1; slot <= slots; ++slot) {
      if (where == dir() / ("slot" + std::to_string(slot))) return true;
    }
    return false;
  }

  // Expects every recipe tile built exactly once, and each build's command
  // line in `out` followed by its own report.
  void expectEachTileBuiltOnce(const std::map<std::string, int>& built,
                               const std::string& out) const {
    const std::vector<std::string> lines = splitLines(out);
    for (const std::string& tile : recipeTiles()) {
      const auto count = built.find(tile);
      EXPECT_EQ(count == built.end() ? 0 : count->second, 1) << tile;
      const std::string command = "./construct " + (dir() / "work/").string() +
                                  " " + (dir() / "out/").string() + " " + tile +
                                  " > result 2>&1";
      const auto at = std::find(lines.begin(), lines.end(), command);
      if (lines.end() - at < 3) {
        ADD_FAILURE() << "no build of " << tile << " in the output";
        continue;
      }
      EXPECT_EQ(*(at + 1), "building tile " + tile);
      EXPECT_EQ(*(at + 2), kSuccess) << tile;
    }
    EXPECT_EQ(built.size(), recipeTiles().size());
  }

  // Returns the entries of the job log, without any heading.
  std::vector<std::string> jobLog() const {
    const std::vector<std::string> lines =
        splitLines(readFile(dir() / "builds.log"));
    std::vector<std::string> entries;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(entries),
                 [](const std::string& line) {
                   return line.find("--tile ") != std::string::npos;
                 });
    return entries;
  }
};

TEST_F(RecipeTest, PositionsOverEveryCoreGetOneProcessAnswersInOrder) {
  // A whole-globe raster, sparse: a code in each of a few rows, so that
  // positions far apart get different answers.
  constexpr std::uintmax_t kColumns = 43200;
  constexpr std::uintmax_t kRows = 21600;
  constexpr int kCodes = 24;
  std::vector<testing_support::FileByte> cells;
  for (std::uintmax_t row = 0; row < kRows; row += kRows / kCodes) {
    for (std::uintmax_t column = 0; column < kColumns; ++column) {
      cells.push_back({row * kColumns + column,
                       static_cast<unsigned char>(1 + row * kCodes / kRows)});
    }
  }
  ASSERT_TRUE(testing_support::writeSparseFile(dir() / "landcover.bin",
                                               kColumns * kRows, cells));
  // Enough lines for every job to get a block of its own.
  constexpr int kPositions = 20000;
  std::string positions;
  for (int i = 0; i < kPositions; ++i) {
    const int lon = i % 360 - 180;
    const int lat = 90 - (i * 7) % 180;
    positions += std::to_string(lon) + ".5 " + std::to_string(lat) + "\n";
  }
  writeFile(dir() / "positions.txt", positions);

  const ProgramResult one =
      runProgram({TERRAIN_LANDCOVER_LOOKUP, (dir() / "landcover.bin").string()},
                 dir(), positions);
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  ASSERT_EQ(splitLines(one.out).size(), static_cast<std::size_t>(kPositions));
  const ProgramResult result = runRecipe("positions");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(readFile(dir() / "answers.txt") == one.out)
      << "the answers differ from one process's";
}

TEST_F(RecipeTest, OneMachineBuildsEveryTileOnceInASlotOfItsOwn) {
  const ProgramResult result = runRecipe("one-machine");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir() / "tiles.txt"), joinLines(recipeTiles()));
  expectEachTileBuiltOnce(
      builtTiles([&](const std::string&, const fs::path& where) {
        return inSlot(where, kSlots);
      }),
      result.out);
  EXPECT_EQ(jobLog().size(), recipeTiles().size());
}

// Tiles whose data appears after the first run: one before the recipe
// tiles in sweep order, which moves every later tile down the list, and one
// after them.
constexpr Tile kLaterTiles[] = {
    {"3123776", "DEM-3/e010n70/e010n79/3123776"},
    {"3287736", "DEM-3/e020n80/e020n80/3287736"},
};

TEST_F(RecipeTest, FailedTilesAreFoundAndRebuiltByIndexAsTheListChanges) {
  const std::vector<std::string> tiles = recipeTiles();
  const std::string& failing = tiles[2];
  const ProgramResult result =
      runRecipe("one-machine", {"FAIL_TILE=" + failing});
  // GNU parallel's status: one build failed.
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_NE(result.out.find("tile " + failing + " fails\n" + kBuildFailed),
            std::string::npos);
  // Without a halt, every other tile was built all the same.
  std::map<std::string, int> expected;
  for (const std::string& tile : tiles) {
    if (tile != failing) expected[tile] = 1;
  }
  const auto inASlot = [&](const std::string&, const fs::path& where) {
    return inSlot(where, kSlots);
  };
  EXPECT_EQ(builtTiles(inASlot), expected);
  const std::vector<std::string> log = jobLog();
  EXPECT_EQ(log.size(), tiles.size());
  const auto failed =
      std::find_if(log.begin(), log.end(), [&](const std::string& entry) {
        return entry.find("--tile " + failing + " ") != std::string::npos;
      });
  ASSERT_NE(failed, log.end());
  EXPECT_NE(failed->find("\t255\t0\t"), std::string::npos) << *failed;
  EXPECT_EQ(runRecipe("failed-tiles").out, failing + "\n");

  // New data: the list written again differs from the first line on. The
  // rebuild goes by index, and one of the new tiles fails in its turn.
  for (const Tile& tile : kLaterTiles) addElevation(tile.path, ".arr");
  const ProgramResult rebuilt = runRecipe(
      "rebuild-failed", {"FAIL_TILE=" + std::string(kLaterTiles[0].index)});
  EXPECT_EQ(rebuilt.exitStatus, 1) << rebuilt.err;
  EXPECT_EQ(readFile(dir() / "todo.txt"),
            joinLines({kLaterTiles[0].index, failing, kLaterTiles[1].index}));
  expected[failing] = 1;
  expected[kLaterTiles[1].index] = 1;
  EXPECT_EQ(builtTiles(inASlot), expected);
  EXPECT_NE(rebuilt.out.find("building tile " + failing + "\n" + kSuccess),
            std::string::npos);
  // The first failure has been built since: only the new one is named.
  EXPECT_EQ(runRecipe("failed-tiles").out,
            std::string(kLaterTiles[0].index) + "\n");

  const ProgramResult again = runRecipe("rebuild-failed");
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(readFile(dir() / "todo.txt"), joinLines({kLaterTiles[0].index}));
  expected[kLaterTiles[0].index] = 1;
  EXPECT_EQ(builtTiles(inASlot), expected);
  EXPECT_EQ(runRecipe("failed-tiles").out, "");
  EXPECT_EQ(jobLog().size(), tiles.size() + 3 + 1);
}

TEST_F(RecipeTest, ManyMachinesShareTheSlotsOverSsh) {
  constexpr int kSshSlots = 2 * kSlots;  // on each of two hosts
  const ProgramResult result = runRecipe(
      "many-machines",
      {std::string("PARALLEL_SSH=") + TERRAIN_PARALLEL_FIXTURES + "/ssh"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir() / "tiles.txt"), joinLines(recipeTiles()));
  expectEachTileBuiltOnce(
      builtTiles([&](const std::string&, const fs::path& where) {
        return inSlot(where, kSshSlots);
      }),
      result.out);
  const std::vector<std::string> hosts =
      splitLines(readFile(dir() / "ssh-hosts"));
  EXPECT_EQ(std::set<std::string>(hosts.begin(), hosts.end()),
            (std::set<std::string>{"node1", "node2"}));
}

TEST_F(RecipeTest, SlurmArrayBuildsTheTileOfEachTaskInADirectoryOfItsOwn) {
  writeFile(dir() / "build_tile.sh", recipe("slurm-script"));
  fs::create_directories(dir() / "bin");
  fs::copy_file(fs::path(TERRAIN_PARALLEL_FIXTURES) / "sbatch",
                dir() / "bin/sbatch");
  const std::vector<std::string> tiles = recipeTiles();
  const std::string& failing = tiles[7];
  const ProgramResult result =
      // The tasks run one after another here: no build need take long.
      runRecipe("slurm-submit", {"FAIL_TILE=" + failing, "BUILD_SECONDS=0"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // Each task's status is its tile's.
  std::string statuses;
  for (std::size_t task = 1; task <= tiles.size(); ++task) {
    statuses +=
        std::to_string(task) + (tiles[task - 1] == failing ? " 255\n" : " 0\n");
  }
  EXPECT_EQ(readFile(dir() / "sbatch-tasks"), statuses);
  const std::map<std::string, int> built =
      builtTiles([&](const std::string& tile, const fs::path& where) {
        return where == dir() / "tiles" / tile;
      });
  EXPECT_EQ(built.size(), tiles.size() - 1);
  EXPECT_EQ(built.count(failing), 0U);
  EXPECT_NE(readFile(dir() / "tiles-1.out").find("building tile " + tiles[0]),
            std::string::npos);
  // The tasks read the list of their own submission, which a later one
  // leaves alone.
  std::vector<fs::path> lists;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir())) {
    if (entry.path().filename().string().rfind("tiles.", 0) == 0) {
      lists.push_back(entry.path());
    }
  }
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(readFile(lists[0]), joinLines(tiles));
}

}  // namespace
}  // namespace terrain
