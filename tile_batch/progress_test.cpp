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
  EXPECT_FALSE(line_.due(start + milliseconds(249)));
  EXPECT_EQ(line_.untilDue(start + milliseconds(200)), milliseconds(50));
  EXPECT_TRUE(line_.due(start + ProgressLine::kRedrawInterval));
  EXPECT_EQ(line_.untilDue(start + seconds(1)), milliseconds(0));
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
