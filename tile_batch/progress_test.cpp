#include "tile_batch/progress.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ProgressTextTest, ShowsBucketsTilesTimeAndTheTileBeingBuilt) {
  struct Case {
    Progress progress;
    const char* text;
  };
  const Case kCases[] = {
      {{1, 0, seconds(0), ""}, "bucket 1 of 67994, 0 tiles built, 0:00:00"},
      {{1234, 1, seconds(62), "452528"},
       "bucket 1234 of 67994, 1 tile built, 0:01:02, building tile 452528"},
      {{67994, 17, seconds(3600 * 27 + 59 * 60 + 9), ""},
       "bucket 67994 of 67994, 17 tiles built, 27:59:09"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(progressText(c.progress), c.text);
  }
}

TEST(ProgressLineTest, OverwritesInPlaceAtMostEveryRedrawInterval) {
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "terminal").string();
  posix::Descriptor file = testing_support::openFile(path, O_WRONLY | O_CREAT);
  ASSERT_GE(file.get(), 0);
  posix::OutputBuffer terminal(file.get());
  ProgressLine line(terminal);
  const std::chrono::steady_clock::time_point start{};

  EXPECT_TRUE(line.due(start));
  EXPECT_FALSE(line.shown());
  line.draw("longer text", start, 0);
  EXPECT_TRUE(line.shown());
  EXPECT_FALSE(line.due(start + milliseconds(249)));
  EXPECT_EQ(line.untilDue(start + milliseconds(200)), milliseconds(50));
  EXPECT_TRUE(line.due(start + ProgressLine::kRedrawInterval));
  EXPECT_EQ(line.untilDue(start + seconds(1)), milliseconds(0));
  line.draw("short", start + ProgressLine::kRedrawInterval, 0);
  line.clear(0);
  EXPECT_FALSE(line.shown());
  line.clear(0);  // nothing shown: nothing written
  file.close();
  EXPECT_EQ(testing_support::readFile(path),
            "\rlonger text"
            "\rshort      "
            "\r     \r");
}

TEST(ProgressLineTest, NeverReachesTheTerminalsLastColumn) {
  // Each step draws or clears at the width the terminal has then; a
  // terminal narrowed under a long line gets blanks only as far as it goes.
  struct Step {
    const char* text;  // nullptr: clear
    std::size_t columns;
    const char* written;
  };
  const Step kSteps[] = {
      {"0123456789", 0, "\r0123456789"},
      {"0123456789", 8, "\r0123456"},
      {"abc", 6, "\rabc  "},
      {"abcdefgh", 40, "\rabcdefgh"},
      {"xy", 5, "\rxy  "},
      {nullptr, 3, "\r  \r"},
  };
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "terminal").string();
  posix::Descriptor file = testing_support::openFile(path, O_WRONLY | O_CREAT);
  ASSERT_GE(file.get(), 0);
  posix::OutputBuffer terminal(file.get());
  ProgressLine line(terminal);
  std::string expected;
  const std::chrono::steady_clock::time_point start{};
  for (const Step& step : kSteps) {
    if (step.text == nullptr) {
      line.clear(step.columns);
    } else {
      line.draw(step.text, start, step.columns);
    }
    expected += step.written;
  }
  file.close();
  EXPECT_EQ(testing_support::readFile(path), expected);
}

}  // namespace
}  // namespace terrain
