#include "tile_batch/progress.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ProgressTextTest, ShowsTilesBucketsTimeTheTimeLeftAndTheTileBeingBuilt) {
  // Each Progress: tile, tiles, finished, failed, bucket, elapsed, the
  // time the finished builds took, the tile being built.
  struct Case {
    const char* name;
    Progress progress;
    const char* text;
  };
  const Case kCases[] = {
      {"before any tile", Progress{0, 0, 0, 0, 341, seconds(3), seconds(0), ""},
       "no tile yet \u00b7 bucket 341 of 67994 \u00b7 0:00:03"},
      {"the first build, no estimate yet",
       Progress{1, 17, 0, 0, 2, seconds(1), seconds(0), "452528"},
       "tile 1 of 17 \u00b7 bucket 2 of 67994 \u00b7 0:00:01 \u00b7 "
       "building 452528"},
      // Two builds took 7:20 together: the 15 not finished take 55:00.
      {"the estimate from the builds so far",
       Progress{3, 17, 2, 0, 4105, seconds(760), seconds(440), "468912"},
       "tile 3 of 17 \u00b7 bucket 4105 of 67994 \u00b7 0:12:40 \u00b7 about "
       "0:55:00 left \u00b7 building 468912"},
      // --tile of a bucket the sweep never visits.
      {"a bucket outside the sweep",
       Progress{1, 1, 0, 0, 0, seconds(2), seconds(0), "337840"},
       "tile 1 of 1 \u00b7 0:00:02 \u00b7 building 337840"},
      {"failures, between builds, hours past a day",
       Progress{17, 17, 17, 2, 67994, seconds(3600 * 27 + 59 * 60 + 9),
                seconds(3600), ""},
       "tile 17 of 17 \u00b7 2 failed \u00b7 bucket 67994 of 67994 \u00b7 "
       "27:59:09 \u00b7 about 0:00:00 left"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(progressText(c.progress), c.text) << c.name;
  }
}

TEST(ProgressTextTest, TheTimeLeftFollowsBuildsThatGrowSlower) {
  // Four builds of 0.1 s, then each of 1.5 s, of 12: at each start, the
  // time left, which the mean of all alone would put far too low.
  constexpr milliseconds kQuick(100);
  constexpr milliseconds kSlow(1500);
  struct Case {
    int slow;  // the slow builds finished after the four quick ones
    const char* left;
  };
  constexpr Case kCases[] = {
      {0, "about 0:00:01 left"},  // 0.8 s: work left never shows as none
      {1, "about 0:00:04 left"},  // the last three: 1.7 s, 7 ahead
      {2, "about 0:00:07 left"},  // 3.1 s, 6 ahead
      {3, "about 0:00:08 left"},  // 1.5 s each, 5 ahead
  };
  for (const Case& c : kCases) {
    Progress progress;
    progress.tiles = 12;
    for (int i = 0; i < 4; ++i) progress.addBuild(kQuick);
    for (int i = 0; i < c.slow; ++i) progress.addBuild(kSlow);
    progress.tile = progress.finished + 1;
    const std::string text = progressText(progress);
    EXPECT_NE(text.find(c.left), std::string::npos) << c.slow << ": " << text;
  }
}

TEST(ProgressTextTest, ACutLineKeepsTheTilesTheTimeLeftAndTheTile) {
  const Progress progress{3,       17, 2, 2, 4105, seconds(760), seconds(440),
                          "468912"};
  struct Case {
    std::size_t columns;
    const char* text;
  };
  const Case kCases[] = {
      {0,
       "tile 3 of 17 \u00b7 2 failed \u00b7 bucket 4105 of 67994 \u00b7 "
       "0:12:40 \u00b7 about 0:55:00 left \u00b7 building 468912"},
      {80,
       "tile 3 of 17 \u00b7 2 failed \u00b7 0:12:40 \u00b7 about 0:55:00 "
       "left \u00b7 building 468912"},
      {64,
       "tile 3 of 17 \u00b7 2 failed \u00b7 about 0:55:00 left \u00b7 "
       "building 468912"},
      {50, "tile 3 of 17 \u00b7 about 0:55:00 left \u00b7 building 468912"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(progressText(progress, c.columns), c.text) << c.columns;
  }
}

// A ProgressLine drawing into a file that stands in for the terminal.
class ProgressLineTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(file_.get(), 0); }

  // Returns all that the line wrote, after closing the file.
  std::string written() {
    file_.close();
    return testing_support::readFile(path_);
  }

  const testing_support::TempDir dir_;
  const std::string path_ = (dir_.path() / "terminal").string();
  posix::Descriptor file_ =
      testing_support::openFile(path_, O_WRONLY | O_CREAT);
  posix::OutputBuffer terminal_{file_.get()};
  ProgressLine line_{terminal_};
};

TEST_F(ProgressLineTest, OverwritesInPlaceAtMostEveryRedrawInterval) {
  const std::chrono::steady_clock::time_point start{};

  EXPECT_TRUE(line_.due(start));
  EXPECT_FALSE(line_.shown());
  line_.draw("longer text", start, 0);
  EXPECT_TRUE(line_.shown());
  EXPECT_FALSE(
      line_.due(start + ProgressLine::kRedrawInterval - milliseconds(1)));
  EXPECT_FALSE(line_.due(start + milliseconds(60)));
  EXPECT_TRUE(line_.due(start + ProgressLine::kRedrawInterval));
  EXPECT_TRUE(line_.due(start + seconds(1)));
  line_.draw("short", start + ProgressLine::kRedrawInterval, 0);
  line_.clear(0);
  EXPECT_FALSE(line_.shown());
  line_.clear(0);  // nothing shown: nothing written
  EXPECT_EQ(written(),
            "\rlonger text"
            "\rshort      "
            "\r     \r");
}

TEST_F(ProgressLineTest, NeverReachesTheTerminalsLastColumn) {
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
      // A character of two bytes takes one column, and is never cut in two.
      {"a\u00b7b\u00b7c", 5, "\ra\u00b7b\u00b7"},
      {"\u00b7\u00b7\u00b7", 3, "\r\u00b7\u00b7"},
      {nullptr, 0, "\r  \r"},
  };
  std::string expected;
  const std::chrono::steady_clock::time_point start{};
  for (const Step& step : kSteps) {
    if (step.text == nullptr) {
      line_.clear(step.columns);
    } else {
      line_.draw(step.text, start, step.columns);
    }
    expected += step.written;
  }
  EXPECT_EQ(written(), expected);
}

}  // namespace
}  // namespace terrain
