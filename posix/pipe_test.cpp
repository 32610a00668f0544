/*
 * Checks within one process that a pipe carries bytes and then reports the end of its input.
 */
#include "posix/pipe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "posix/write_all.hpp"

namespace terrain::posix {
namespace {

// Returns whether `fd` is closed in programs the process starts.
bool closedOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(PipeTest, CarriesBytesToItsReadEndUntilTheWriteEndCloses) {
  Pipe pipe;
  ASSERT_EQ(makePipe(pipe), 0);
  ASSERT_TRUE(pipe.readEnd.valid());
  ASSERT_TRUE(pipe.writeEnd.valid());
  EXPECT_TRUE(closedOnExec(pipe.readEnd.get()));
  EXPECT_TRUE(closedOnExec(pipe.writeEnd.get()));

  // The explicit length 3 keeps the zero byte, at which a plain literal would end. So few bytes
  // fit in the pipe, and the write returns before anything reads.
  ASSERT_EQ(writeAll(pipe.writeEnd.get(), std::string_view("a\0b", 3)), 0);
  // Closed here because the second read would otherwise wait for more input.
  pipe.writeEnd.close();
  std::string read(8, '\0');
  const ssize_t count = ::read(pipe.readEnd.get(), read.data(), read.size());
  ASSERT_EQ(count, 3);
  read.resize(3);
  EXPECT_EQ(read, std::string("a\0b", 3));
  EXPECT_EQ(::read(pipe.readEnd.get(), read.data(), read.size()), 0)
      << "no end of input once the write end closed";
}

}  // namespace
}  // namespace terrain::posix
