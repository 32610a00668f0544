#include "tile_batch/sweep.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tile_batch/builder_process.hpp"
#include "tile_batch/command_line.hpp"
#include "tile_batch/console.hpp"
#include "tile_batch/run_notes.hpp"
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
       "0 buckets visited, 0 tiles built, stopped by SIGINT at "
       "bucket 452528\n"
       "to resume: tile_batch --from 452528 'my work/' out/"},
      {"--from a later bucket", "2123777",
       "started at bucket 2123777, 0 buckets visited, 0 tiles "
       "built, stopped by SIGINT at bucket 2123777\n"
       "to resume: tile_batch --from 2123777 'my work/' out/"},
  };
  CommandLine command;
  command.action = CommandLine::Action::kSweep;
  command.program = "tile_batch";
  command.workBase = "my work/";
  command.outputBase = "out/";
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
        runSweep(walk, command.workBase, command.outputBase, supervision,
                 console, console, AfterFailure::kStop);
    EXPECT_EQ(outcome.visited, 0);
    const std::vector<std::string> lines = sweepSummary(outcome, command);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0] + "\n" + lines[1], c.summary);
  }
}

}  // namespace
}  // namespace terrain
