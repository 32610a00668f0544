// The --list and --tile forms, by which many cores and machines share a
// sweep: what a listing names and what a run of named tiles builds, in
// temporary directories.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bucket/bucket.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program_run.hpp"
#include "tests/tile_batch_fixture.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::joinLines;
using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::splitLines;
using testing_support::Tile;
using testing_support::withoutBuildEnds;
using testing_support::writeFile;

// The system's message for ELOOP. The tests provoke it with a directory symlink that names itself,
// which fails for any user, whereas a permission error would not stop a run as root.
constexpr const char* kLoop = "Too many levels of symbolic links";

// Tiles across the bands of the sweep, in sweep order: the first bucket, the
// second row's westernmost, and one each of the 1, 2 and 8 degree bands and
// of the polar row.
constexpr Tile kBandTiles[] = {
    {"452528", "DEM-3/w160n60/w153n68/452528"},
    {"10168", "DEM-3/w180n60/w180n68/10168"},
    {"3123872", "DEM-3/e010n80/e010n80/3123872"},
    {"3025800", "DEM-3/e000n80/e004n84/3025800"},
    {"2829472", "DEM-3/w010n80/w008n88/2829472"},
    {"2960632", "DEM-3/e000n80/e000n89/2960632"},
};

// Lays out the tiles of kBandTiles for the tests that need all six. Tests that need fewer call
// addElevation themselves with single rows of the table.
class TileBatchParallelTest : public testing_support::TileBatchTest {
 protected:
  // Makes the band tiles, all but one as .arr, in an order of their own.
  void addBandTiles() const {
    // The creation order differs from the sweep order of kBandTiles, so a listing that merely
    // followed the order in which files were made would fail. Row 3 (3025800) gets the compressed
    // suffix, so that both file forms have to be found in one listing.
    for (const int i : {5, 0, 3, 1, 4, 2}) {
      addElevation(kBandTiles[i].path, i == 3 ? ".arr.gz" : ".arr");
    }
  }
};

// Returns the indices of kBandTiles from row `from` to the end, which is what a listing started
// there should name. With from = 5 that is just 2960632, and with from = 6 or more it is empty.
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
  // The builds in these tests redirect their output to `result`, so its absence shows that the
  // listing started no build.
  EXPECT_FALSE(fs::exists(dir() / "result"));

  // A sweep builds exactly these, in this order.
  useBuilder("succeed.sh");
  // The same tree is now swept for real. A failed sweep ends the test here, since the arguments
  // read below would then say nothing about the listing.
  ASSERT_EQ(run({"work/", "out/"}).exitStatus, 0);
  std::string built;
  const std::vector<std::string> args =
      splitLines(readFile(dir() / "builder-args"));
  // Each build leaves three lines in builder-args: work base, output base and tile index. The
  // indices therefore stand at positions 2, 5, 8 and so on, up to 17 for the six band tiles. The
  // unvisited tile 2954880 would show up as a seventh.
  for (std::size_t i = 2; i < args.size(); i += 3) built += args[i] + "\n";
  EXPECT_EQ(built, result.out);
}

// Checks that --from cuts the listing at a position in sweep order, not at a numeric index: 10168
// is the smaller number but comes after 452528, so starting there drops the first tile and keeps
// the other five.
TEST_F(TileBatchParallelTest, ListFromABucketStartsThere) {
  addBandTiles();
  struct Case {
    const char* from;
    std::vector<std::string> listed;
    int exitStatus;
    const char* err;
  };
  // A start bucket needs no data of its own: 3123840 has none, and the listing goes on to the next
  // tile, 3123872, which is row 2. The last two rows are starts that are refused, with nothing
  // listed and the reason on standard error.
  const Case kCases[] = {
      {"452528", bandIndices(0), 0, ""},
      {"10168", bandIndices(1), 0, ""},
      // A bucket without data, in the 1-degree band's first row.
      {"3123840", bandIndices(2), 0, ""},
      {"2960632", bandIndices(5), 0, ""},
      {"abc",
       {},
       kTileBatchFailure,
       "tile_batch: --from abc: not a decimal number\n"},
      {"2954880",
       {},
       kTileBatchFailure,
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

// The two tiles lie ahead of the looping chunk in sweep order, so they are already listed when the
// check fails. A caller must look at the exit status, because the output alone looks like a
// complete, shorter listing.
TEST_F(TileBatchParallelTest, ListStopsAtAFileItCannotCheck) {
  addElevation(kBandTiles[0].path, ".arr");
  addElevation(kBandTiles[1].path, ".arr");
  // The chunk of the 1-degree band's first tiles east of longitude 10 loops.
  fs::create_directory_symlink("e010n80", dir() / "work/DEM-3/e010n80");
  const ProgramResult result = run({"--list", "work/", "out/"});
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
  EXPECT_EQ(result.out, joinLines({"452528", "10168"}));
  // The error names 3123840, the first bucket whose path leads through the loop, and not a tile
  // that was laid out. Going on would risk silently leaving out tiles that do exist.
  EXPECT_EQ(
      result.err,
      std::string("Cannot check work/DEM-3/e010n80/e010n80/3123840.arr: ") +
          kLoop + "\n");
}

// Finding no tiles is a success with empty output in both rows. A missing DEM-3 adds a warning, so
// that a mistyped work base can be told from a tree that is really empty.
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
    // Without DEM-3 the whole work directory stays away, as nothing makes it again in that row.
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
    // A reference is enough here, since kBandTiles has static storage and outlives every row.
    const Tile& tile;
    const char* suffix;
    // The summary names the starting bucket except for 452528, which is where a full sweep starts
    // anyway.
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
    // Removed so that builder-args holds the builds of this row alone, and once more below so that
    // the sweep's build is not taken for that of --tile.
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
    // This has to stop the test, not just record a failure: the ranges below are built from `at`,
    // which must point at a real line.
    ASSERT_NE(at, sweepLines.end());
    ASSERT_EQ(std::vector<std::string>(at, at + 3), build);

    fs::remove(dir() / "builder-args");
    const ProgramResult result = run({"--tile", c.tile.index, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, 0);
    // One line before the command stands the tile's trace line, so the range from at - 1 to at + 3
    // is four lines: trace, command, builder output and verdict. Comparing with the sweep's own
    // lines keeps the two forms from drifting apart.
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
    // Changes the tree after the common layout, which has data for 452528 only. Rows whose fault
    // lies in the index or the builder leave it as it is.
    std::function<void(const fs::path& dir)> make;
    std::vector<std::string> out;
    std::string err;
  };
  // The same text is expected twice, on standard output in place of the build command and again
  // inside the summary on standard error.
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
         // Removing work took DEM-3 with it, and create_directory_symlink makes no parent
         // directories, so DEM-3 has to come back first.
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
      {"latitude 92, north of the pole",
       "11680",
       [](const fs::path&) {},
       {},
       "tile_batch: --tile 11680: not a bucket of the grid\n"},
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
    // A report left by an earlier row would make the check at the end of the loop see a build that
    // did not happen in this one.
    fs::remove(dir() / "result");
    addElevation(kBandTiles[0].path, ".arr");
    c.make(dir());
    const ProgramResult result = run({"--tile", c.index, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
    EXPECT_EQ(splitLines(result.out), c.out);
    EXPECT_EQ(withoutBuildEnds(result.err), c.err);
    // Only a build makes a report.
    EXPECT_EQ(fs::exists(dir() / "result"), c.out.size() > 3);
  }
}

TEST_F(TileBatchParallelTest, SeveralTilesAreBuiltInTheOrderGiven) {
  // The second tile given fails; without --keep-going the first failure
  // ends the run, and the line after the summary builds the rest.
  useBuilder("fails_if_broken.sh");
  addBandTiles();
  writeFile(dir() / ("broken-" + std::string(kBandTiles[1].index)), "");
  // The order given, 3123872, 10168, 452528, is the reverse of the sweep's, so a run that sorted
  // its tiles would be noticed.
  const std::vector<std::string> args = {
      "--tile", kBandTiles[2].index, "--tile", kBandTiles[1].index,
      "--tile", kBandTiles[0].index, "work/",  "out/"};
  const ProgramResult stopped = run(args);
  EXPECT_EQ(stopped.exitStatus, kTileBatchFailure);
  // The builder notes a tile in `built` even when it then fails, so 10168 is there, while 452528
  // was never tried.
  EXPECT_EQ(readFile(dir() / "built"), std::string(kBandTiles[2].index) + "\n" +
                                           kBandTiles[1].index + "\n");
  // The rest begins with the failed tile itself, not with the one after it, so the printed command
  // also retries 10168.
  EXPECT_EQ(splitLines(stopped.err).back(),
            std::string("tile_batch: to build the rest: ") +
                TERRAIN_TILE_BATCH + " --tile " + kBandTiles[1].index +
                " --tile " + kBandTiles[0].index + " work/ out/");
  // With it, every tile is tried, and one without data refuses the run
  // before anything is built.
  fs::remove(dir() / "built");
  std::vector<std::string> kept = args;
  kept.emplace_back("--keep-going");
  // Going on past the failure does not hide it: the run still ends with the failure status after
  // trying all three tiles.
  EXPECT_EQ(run(kept).exitStatus, kTileBatchFailure);
  EXPECT_EQ(readFile(dir() / "built"), std::string(kBandTiles[2].index) + "\n" +
                                           kBandTiles[1].index + "\n" +
                                           kBandTiles[0].index + "\n");
  fs::remove(dir() / "built");
  // Added as a fourth tile, behind three that have data. That nothing is built shows that all the
  // named tiles are checked before the first build.
  kept.emplace_back("--tile=452529");
  const ProgramResult refused = run(kept);
  EXPECT_EQ(refused.exitStatus, kTileBatchFailure);
  EXPECT_EQ(refused.err,
            "tile_batch: tile 452529 has no elevation data under work/\n");
  EXPECT_FALSE(fs::exists(dir() / "built"));
}

// Buckets of the grid that the sweep never visits, with their files: the
// first row west of the sweep's start, the 4-degree bucket at -180 of the
// 8-degree rows, a polar row's name at -180, and one far south.
struct Unvisited {
  Tile tile;
  // The trace line expected ahead of the build.
  const char* trace;
};
// ListNamesTheTilesTheSweepNeverVisits picks these rows by position and expects the first three to
// be named and the last to be left out, so a change of order here must be carried over there.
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
    // The second row lays the files out in reverse, yet the message is expected to name them as
    // 337840 11392 11512, so its order cannot come from the order of creation.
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
    // The note must not depend on where the listing starts: from the last bucket the output
    // shrinks from six tiles to one, while the same unvisited tiles are named.
    for (const char* from : {"452528", "2960632"}) {
      const ProgramResult result =
          run({"--list", "--from", from, "work/", "out/"});
      EXPECT_EQ(result.exitStatus, 0);
      // Turning one side into a std::string makes this compare the text; two plain char pointers
      // would be compared by address.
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
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
  // All six tiles of the sweep are still printed, so here only the status and the error tell that
  // the check of the unvisited buckets failed.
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
  // An ignored --from counts as two extra arguments, the option and its value, each with its own
  // line. The tree is not reset between rows, so a tile named with --tile is expected to be built
  // again each time.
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
  // Lets the base `--work/` lead to the same tile as `work/`, so the last row can expect the usual
  // listing.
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

}  // namespace
}  // namespace terrain
