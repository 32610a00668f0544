/*
 * Runs one table of reads over a ten-byte file, a pipe and a missing descriptor, then checks that
 * the file's own offset has not moved.
 */
#include "posix/read_at.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "posix/descriptor.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::posix {
namespace {

TEST(ReadAtTest, ReadsAtTheOffsetAndLeavesTheFileOffset) {
  const testing_support::TempDir dir;
  const auto path = dir.path() / "file";
  testing_support::writeFile(path, "0123456789");
  const Descriptor file = testing_support::openFile(path, O_RDONLY);
  ASSERT_TRUE(file.valid());
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  const Descriptor pipeRead(pipeEnds[0]);
  const Descriptor pipeWrite(pipeEnds[1]);
  struct Case {
    const char* name;
    int fd;
    off_t offset;
    std::size_t size;
    int error;
    std::string read;
  };
  // From offset 8 of 10 only two bytes remain, so a request for 4 gives "89" and no error. Offsets
  // 10 and 1000 give a count of 0, which is no error either.
  const Case kCases[] = {
      {"from the start", file.get(), 0, 4, 0, "0123"},
      {"inside", file.get(), 7, 2, 0, "78"},
      {"up to the end, short", file.get(), 8, 4, 0, "89"},
      {"at the end", file.get(), 10, 4, 0, ""},
      {"past the end", file.get(), 1000, 4, 0, ""},
      {"a negative offset", file.get(), -1, 4, EINVAL, ""},
      {"a pipe cannot be positioned", pipeRead.get(), 0, 4, ESPIPE, ""},
      {"no descriptor", -1, 0, 4, EBADF, ""},
  };
  for (const Case& c : kCases) {
    std::string data(c.size, '\0');
    // No read can return this value. Were it left unset by a failed read, substr would give the
    // whole buffer and not the empty string expected.
    std::size_t count = c.size + 1;
    EXPECT_EQ(readAt(c.fd, c.offset, data.data(), data.size(), count), c.error)
        << c.name;
    EXPECT_EQ(data.substr(0, count), c.read) << c.name;
  }
  // Moving by 0 from the current place only reports the offset, which plain reads would have
  // advanced.
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 0) << "the file offset moved";
}

}  // namespace
}  // namespace terrain::posix
