// How the run writes standard output that is hard to write: handed over in
// ways that make every write a struggle, in temporary directories.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/support/child_process.hpp"
#include "tests/support/program_run.hpp"
#include "tests/tile_batch_fixture.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

using TileBatchOutputTest = testing_support::TileBatchTest;

TEST_F(TileBatchOutputTest, ANonBlockingPipeReadLateGetsEveryLine) {
  // The trace of a full sweep is far more than a pipe holds, so the program
  // meets a full pipe long before its reader starts; it must wait for room
  // rather than fail with EAGAIN.
  fs::create_directories(dir() / "work/DEM-3");
  const ts::ProgramResult expected = run({"work/", "out/"});
  ASSERT_EQ(expected.exitStatus, 0);
  ts::LaunchOptions options;
  options.out = ts::LaunchOptions::Output::kNonBlockingPipe;
  const std::unique_ptr<ts::ChildProcess> late =
      start({"work/", "out/"}, options);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const ts::ProgramResult result = late->finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, kEmptySweepSummary);
  EXPECT_EQ(ts::splitLines(result.out).size(), kBucketsInSweep);
  EXPECT_TRUE(result.out == expected.out)
      << "not the output of a run to a file";
}

}  // namespace
}  // namespace terrain
