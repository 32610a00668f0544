/*
 * Checks LineWriter on both of its paths: the exact bytes that reach a real file, and how it
 * behaves once a write has failed.
 */
#include "tile_batch/line_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/descriptor.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

TEST(LineWriterTest, WritesEachLineWithItsLineEnd) {
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "out").string();
  testing_support::Descriptor file(path, O_WRONLY | O_CREAT);
  ASSERT_GE(file.get(), 0);
  LineWriter writer(file.get());
  // Far longer than the 256 bytes the writer reserves, so printLine has to grow its buffer.
  const std::string longLine(100000, 'x');
  EXPECT_TRUE(writer.printLine("Bucket = -153:0, 68:6"));
  EXPECT_TRUE(writer.printLine(""));
  EXPECT_TRUE(writer.printLine(longLine));
  EXPECT_TRUE(writer.print("no line end"));
  EXPECT_TRUE(writer.ok());
  file.close();
  EXPECT_EQ(testing_support::readFile(path),
            "Bucket = -153:0, 68:6\n\n" + longLine + "\nno line end");
}

TEST(LineWriterTest, TheFirstFailedWriteIsKeptAndEndsTheWriting) {
  struct Case {
    const char* name;
    const char* path;
    int flags;
    int error;
  };
  // On Linux /dev/full refuses every write with ENOSPC, and writing to a read-only descriptor
  // gives EBADF.
  constexpr Case kCases[] = {
      {"full disk", "/dev/full", O_WRONLY, ENOSPC},
      {"opened for reading only", "/dev/null", O_RDONLY, EBADF},
  };
  for (const Case& c : kCases) {
    testing_support::Descriptor file(c.path, c.flags);
    ASSERT_GE(file.get(), 0) << c.name;
    LineWriter writer(file.get());
    EXPECT_FALSE(writer.printLine("lost")) << c.name;
    EXPECT_EQ(writer.error(), c.error) << c.name;
    // A write tried after this would fail with EBADF, so the full disk case, still expecting
    // ENOSPC, shows that the first error is kept.
    file.close();
    EXPECT_FALSE(writer.printLine("never tried")) << c.name;
    EXPECT_EQ(writer.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace terrain
