// The recipes of the page on many cores and machines, run as they stand
// there, in temporary directories, with GNU parallel and stand-ins for ssh
// and Slurm's sbatch. The stand-ins run everything here, straight away and
// with the caller's environment; the checks slurm_recipe and ssh_recipe run
// the same recipes on a real cluster and a real sshd.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
using testing_support::joinLines;
using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::splitLines;
using testing_support::Tile;
using testing_support::writeFile;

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
class RecipeTest : public testing_support::TileBatchTest {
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

  // How a recipe is run: by sh -e, as a script that stops at a failed
  // command, or pasted into a shell as it stands, which goes on.
  enum class Shell { kStopsOnError, kAsPasted };

  // Runs the block `name` with sh in dir(), the tools first on the PATH
  // and `env` (NAME=value) in the environment.
  ProgramResult runRecipe(const std::string& name,
                          const std::vector<std::string>& env = {},
                          Shell shell = Shell::kStopsOnError) const {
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
    argv.insert(
        argv.end(),
        {"/bin/sh", shell == Shell::kStopsOnError ? "-ec" : "-c", commands});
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

TEST_F(RecipeTest, ARecipePastedAsItStandsStopsOnAListThatFailsPartWay) {
  // A chunk of DEM-3 on a volume that is not mounted, on the first row of
  // the recipe tiles after five of them: the listing prints those five,
  // then fails.
  fs::create_directory_symlink(dir() / "gone",
                               dir() / "work/DEM-3/e010n80/e015n80");
  fs::create_directories(dir() / "bin");
  fs::copy_file(fs::path(TERRAIN_PARALLEL_FIXTURES) / "sbatch",
                dir() / "bin/sbatch");
  writeFile(dir() / "build_tile.sh", recipe("slurm-script"));
  const std::string ssh =
      std::string("PARALLEL_SSH=") + TERRAIN_PARALLEL_FIXTURES + "/ssh";
  for (const char* name :
       {"one-machine", "many-machines", "rebuild-failed", "slurm-submit"}) {
    SCOPED_TRACE(name);
    const ProgramResult result = runRecipe(name, {ssh}, Shell::kAsPasted);
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.err.find("Cannot check " + dir().string() +
                              "/work/DEM-3/e010n80/e015n80: symbolic link "
                              "whose target is missing"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(log())) << "tiles were built";
    EXPECT_FALSE(fs::exists(dir() / "sbatch-tasks")) << "an array was made";
  }
}

TEST_F(RecipeTest, TheFailedTilesOfASweepAreRebuiltFromItsStandardError) {
  const std::vector<std::string> tiles = recipeTiles();
  const std::string& failing = tiles[3];
  // The sweep from the first recipe tile, its standard error kept as the
  // recipe expects.
  const ProgramResult sweep =
      runProgram({"/usr/bin/env", "FAIL_TILE=" + failing, "BUILD_SECONDS=0",
                  "TILE_LOG=" + log().string(), TERRAIN_TILE_BATCH,
                  "--keep-going", "--from", tiles[0], "work/", "out/"},
                 dir());
  EXPECT_EQ(sweep.exitStatus, kTileBatchFailure);
  writeFile(dir() / "sweep.err", sweep.err);
  fs::remove(log());
  const ProgramResult rebuilt =
      runRecipe("rebuild-failed-run", {"BUILD_SECONDS=0"}, Shell::kAsPasted);
  EXPECT_EQ(rebuilt.exitStatus, 0) << rebuilt.err;
  EXPECT_EQ(builtTiles([&](const std::string&, const fs::path& where) {
              return where == dir();
            }),
            (std::map<std::string, int>{{failing, 1}}));
  // With nothing failed, nothing is built, and all is well.
  writeFile(dir() / "sweep.err", "");
  EXPECT_EQ(runRecipe("rebuild-failed-run", {}, Shell::kAsPasted).exitStatus,
            0);
}

TEST_F(RecipeTest, TheMapOfTheBuildsShowsEachTileByItsLastEntry) {
  const std::vector<std::string> tiles = recipeTiles();
  const std::string& failing = tiles[2];
  EXPECT_EQ(runRecipe("one-machine", {"FAIL_TILE=" + failing}).exitStatus, 1);
  const ProgramResult drawn = runRecipe("map-of-builds");
  EXPECT_EQ(drawn.exitStatus, 0) << drawn.err;
  const std::string map = readFile(dir() / "builds.svg");
  for (const std::string& tile : tiles) {
    const std::string title = "<title>" + tile +
                              (tile == failing ? " failed" : " built") +
                              "</title>";
    EXPECT_NE(map.find(title), std::string::npos) << title;
  }
  EXPECT_NE(map.find(">built: " + std::to_string(tiles.size() - 1) + "<"),
            std::string::npos);
  EXPECT_NE(map.find(">failed: 1<"), std::string::npos);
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
