#include "tile_batch/tile_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

// The count that gives the progress line its "of N" walks as far as the
// sweep would; a stop must cut it short, or Ctrl-C waits for the whole walk.
TEST(CountTilesTest, CountsToTheEndUnlessStoppedOnTheWay) {
  struct Case {
    const char* name;
    long askedBeforeStop;  // how many buckets are probed before the stop
    long tiles;
  };
  const Case kCases[] = {
      {"no stop", -1, 2},
      {"a stop after the first bucket", 1, 1},
      {"a stop before any bucket", 0, 0},
  };
  const testing_support::TempDir work;
  // The sweep's first bucket and its last: a stop in between must leave
  // the last one uncounted.
  testing_support::writeFile(work.path() / "DEM-3/w160n60/w153n68/452528.arr",
                             "");
  testing_support::writeFile(work.path() / "DEM-3/e000n80/e000n89/2960632.arr",
                             "");
  const std::string workBase = work.path().string() + "/";
  for (const Case& c : kCases) {
    long asked = 0;
    const long tiles = countTiles(SweepWalk(), workBase, [&] {
      return c.askedBeforeStop >= 0 && asked++ >= c.askedBeforeStop;
    });
    EXPECT_EQ(tiles, c.tiles) << c.name;
  }
}

}  // namespace
}  // namespace terrain
