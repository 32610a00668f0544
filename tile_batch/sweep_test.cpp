#include "tile_batch/sweep.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tile_batch/builder_process.hpp"
#include "tile_batch/console.hpp"
#include "tile_batch/sweep_start.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {
namespace {

// A stop that came before the first bucket was visited: the summary names
// the bucket the run would have started at, the one to go on from.
TEST(SweepTest, AStopBeforeTheFirstBucketNamesWhereTheRunWouldStart) {
  struct Case {
    const char* name;
    const char* from;  // the --from index, or nullptr
    const char* summary;
  };
  const Case kCases[] = {
      {"from the first bucket", nullptr,
       "tile_batch: 0 buckets visited, 0 tiles built, stopped by SIGINT at "
       "bucket 452528"},
      {"--from a later bucket", "2123777",
       "tile_batch: started at bucket 2123777, 0 buckets visited, 0 tiles "
       "built, stopped by SIGINT at bucket 2123777"},
  };
  const Supervision supervision = Supervision::takeOver();
  // Noted, as a stop between builds is, and never taken back.
  ASSERT_EQ(::raise(SIGINT), 0);
  ASSERT_EQ(supervision.stopRequested(), SIGINT);
  Console console;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SweepWalk walk;
    if (c.from != nullptr) {
      ASSERT_EQ(seekStart(c.from, walk), StartRefusal::kNone);
    }
    const SweepOutcome outcome =
        runSweep(walk, "work/", "out/", supervision, console);
    EXPECT_EQ(outcome.visited, 0);
    EXPECT_EQ(sweepSummary(outcome), c.summary);
  }
}

}  // namespace
}  // namespace terrain
