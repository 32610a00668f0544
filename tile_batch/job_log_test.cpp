/*
 * Checks the parsing of job log text through a table of small logs, and the messages for paths
 * that cannot be read as a log.
 */
#include "tile_batch/job_log.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace terrain {
namespace {

TEST(JobLogTest, EachTileTakesTheStateOfItsLastBuild) {
  struct Case {
    const char* name;
    const char* log;
    std::map<long, TileState> builds;
  };
  // In the last case, "--tiles" must not pass for "--tile", and the third line has only eight
  // fields, which puts its command where the signal belongs.
  const Case kCases[] = {
      {"the header alone",
       "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive"
       "\tExitval\tSignal\tCommand\n",
       {}},
      {"built, failed and killed",
       "1\t:\t1.0\t1.0\t0\t0\t0\t0\ttile_batch --tile 452528 W O\n"
       "2\t:\t1.0\t1.0\t0\t0\t255\t0\ttile_batch --tile 452529 W O\n"
       "3\t:\t1.0\t1.0\t0\t0\t0\t15\ttile_batch --tile=2960632 W O\n",
       {{452528, TileState::kBuilt},
        {452529, TileState::kFailed},
        {2960632, TileState::kInterrupted}}},
      {"the last line of a tile counts",
       "1\t:\t1.0\t1.0\t0\t0\t255\t0\ttile_batch --tile 452529 W O\n"
       "9\t:\t1.0\t1.0\t0\t0\t0\t0\ttile_batch --tile 452529 W O\n",
       {{452529, TileState::kBuilt}}},
      {"a last line without its line end",
       "1\t:\t1.0\t1.0\t0\t0\t1\t0\ttile_batch --tile 452528 W O",
       {{452528, TileState::kFailed}}},
      {"lines that name no tile, or too few fields",
       "1\t:\t1.0\t1.0\t0\t0\t0\t0\ttile_batch --list W O\n"
       "2\t:\t1.0\t1.0\t0\t0\t0\t0\ttile_batch --tiles 452528 W O\n"
       "3\t:\t1.0\t1.0\t0\t0\t0\ttile_batch --tile 452528 W O\n"
       "\n",
       {}},
  };
  for (const Case& c : kCases) {
    // Names the case in a failure message, since all cases share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lastBuilds(c.log), c.builds);
  }
}

// Both expected texts are strerror() messages, so a directory must come back as an error number,
// not as kNotARegularFile, which has a text of its own. The map stays empty because it is assigned
// only after a complete read.
TEST(JobLogTest, ALogThatCannotBeReadSaysWhy) {
  std::map<long, TileState> builds;
  EXPECT_EQ(readJobLog("/nonexistent/builds.log", builds),
            "No such file or directory");
  EXPECT_EQ(readJobLog("/", builds), "Is a directory");
  EXPECT_TRUE(builds.empty());
}

}  // namespace
}  // namespace terrain
