/*
 * Checks a shared file mapping against real files in a temporary directory: that it shows later
 * writes and survives being moved, and that each refused mapping leaves an empty object with the
 * expected error number.
 */
#include "posix/mapping.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "posix/descriptor.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::posix {
namespace {

// Copies by length, as the mapped bytes end in no null character. The string is a snapshot, so
// each check calls this again to load from the mapping anew.
std::string mapped(const Mapping& mapping) {
  return {reinterpret_cast<const char*>(mapping.data()), mapping.size()};
}

TEST(MappingTest, SharesTheFileAsItIsAtEachLoad) {
  const testing_support::TempDir dir;
  const auto path = dir.path() / "file";
  testing_support::writeFile(path, "0123456789");
  const Descriptor reader = testing_support::openFile(path, O_RDONLY);
  ASSERT_TRUE(reader.valid());
  Mapping mapping(reader.get(), 10);
  ASSERT_TRUE(mapping.valid()) << mapping.error();
  EXPECT_EQ(mapped(mapping), "0123456789");

  // Written after mapping, through another descriptor, as another program
  // would: the mapping sees it, with nothing copied.
  const Descriptor writer = testing_support::openFile(path, O_WRONLY);
  // Bytes 4 and 5, "45", become "ab" and the length stays 10, so the mapping still covers the
  // whole file.
  ASSERT_EQ(::pwrite(writer.get(), "ab", 2, 4), 2);
  EXPECT_EQ(mapped(mapping), "0123ab6789");

  // Kept to show that a move hands over the same address instead of mapping the file again.
  const unsigned char* const data = mapping.data();
  Mapping moved(std::move(mapping));
  // The source must be left empty, or both objects would unmap the same pages.
  EXPECT_FALSE(mapping.valid());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.data(), data);
  mapping = std::move(moved);
  EXPECT_EQ(mapped(mapping), "0123ab6789");
}

TEST(MappingTest, MapsNothingWhereTheFileCannotBeMapped) {
  const testing_support::TempDir dir;
  const auto path = dir.path() / "file";
  testing_support::writeFile(path, "0123456789");
  const Descriptor file = testing_support::openFile(path, O_RDONLY);
  const Descriptor writeOnly = testing_support::openFile(path, O_WRONLY);
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  const Descriptor pipeRead(pipeEnds[0]);
  const Descriptor pipeWrite(pipeEnds[1]);
  struct Case {
    const char* name;
    int fd;
    std::size_t length;
    int error;
  };
  // A length of 0 is no failure and gives error 0. Even a read-only mapping needs a descriptor
  // open for reading, hence EACCES for the one open for writing only.
  const Case kCases[] = {
      {"no length", file.get(), 0, 0},
      {"a pipe", pipeRead.get(), 10, ENODEV},
      {"open for writing only", writeOnly.get(), 10, EACCES},
      {"no descriptor", -1, 10, EBADF},
  };
  for (const Case& c : kCases) {
    const Mapping mapping(c.fd, c.length);
    EXPECT_FALSE(mapping.valid()) << c.name;
    EXPECT_EQ(mapping.data(), nullptr) << c.name;
    EXPECT_EQ(mapping.size(), 0U) << c.name;
    EXPECT_EQ(mapping.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace terrain::posix
