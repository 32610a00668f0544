/*
 * Runs openInputFile() over a table of paths and checks that the error returned and the state of
 * the descriptor agree, then uses the same paths to test isRegularFile().
 */
#include "posix/input_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "posix/file_status.hpp"
#include "posix/standard_streams.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::posix {
namespace {

TEST(OpenInputFileTest, OpensWhatCanBeReadAndRefusesTheRest) {
  const testing_support::TempDir dir;
  testing_support::writeFile(dir.path() / "points.csv", "lon,lat\n");
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const Case kCases[] = {
      {"a file", (dir.path() / "points.csv").string(), 0},
      {"a device", "/dev/null", 0},
      {"missing", (dir.path() / "none.csv").string(), ENOENT},
      {"a directory", dir.path().string(), EISDIR},
  };
  for (const Case& c : kCases) {
    Descriptor fd;
    EXPECT_EQ(openInputFile(c.path, fd), c.error) << c.name;
    EXPECT_EQ(fd.valid(), c.error == 0) << c.name;
    if (fd.valid()) {
      // Checked only after a success, since a descriptor that owns nothing holds a negative
      // number.
      EXPECT_GE(fd.get(), kFirstFreeDescriptor) << c.name;
    }
    // /dev/null is the one case where the two functions differ: it opens as input but is a device,
    // not a regular file.
    EXPECT_EQ(isRegularFile(c.path), c.error == 0 && c.path != "/dev/null")
        << c.name;
  }
}

}  // namespace
}  // namespace terrain::posix
