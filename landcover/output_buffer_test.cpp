/*
 * Tests the output buffer through real descriptors. One test reads the file back after each append
 * to see which bytes have left the buffer and in what order; the other writes to /dev/full, where
 * every write fails with ENOSPC, to see that the error stays.
 */
#include "landcover/output_buffer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;

// A descriptor open on `path` for writing, closed at the end of the test.
class WriteDescriptor {
 public:
  explicit WriteDescriptor(const fs::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                   0600)) {}
  // A copy would close the same descriptor a second time.
  WriteDescriptor(const WriteDescriptor&) = delete;
  WriteDescriptor& operator=(const WriteDescriptor&) = delete;
  ~WriteDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(OutputBufferTest, WritesEverythingInOrderOnlyWhenFullOrFlushed) {
  const TempDir dir;
  const fs::path file = dir.path() / "out";
  const WriteDescriptor out(file);
  ASSERT_GE(out.fd(), 0);
  // One byte short of capacity, so that "b" fills the buffer exactly: a full buffer is still held
  // until an append finds no room.
  const std::string nearlyFull(OutputBuffer::kCapacity - 1, 'a');
  const std::string tooLarge(OutputBuffer::kCapacity + 1, 'c');
  OutputBuffer buffer(out.fd());
  buffer.append(nearlyFull);
  buffer.append("");
  buffer.append("b");
  EXPECT_EQ(readFile(file), "") << "written before the buffer was full";
  buffer.append("bb");  // does not fit
  EXPECT_EQ(readFile(file), nearlyFull + "b");
  // The pending "bb" must go out first to keep the order; the text then bypasses the buffer.
  buffer.append(tooLarge);  // larger than the whole buffer
  EXPECT_EQ(readFile(file), nearlyFull + "b" + "bb" + tooLarge);
  buffer.append("d");
  EXPECT_TRUE(buffer.flush());
  EXPECT_EQ(readFile(file), nearlyFull + "b" + "bb" + tooLarge + "d");
  EXPECT_FALSE(buffer.failed());
}

TEST(OutputBufferTest, AFailedWriteIsKeptAndStopsAllWriting) {
  const WriteDescriptor full("/dev/full");
  ASSERT_GE(full.fd(), 0);
  OutputBuffer buffer(full.fd());
  buffer.append("ab");
  // The append only copied two bytes, so no write has failed yet.
  EXPECT_FALSE(buffer.failed());
  EXPECT_FALSE(buffer.flush());
  EXPECT_EQ(buffer.error(), ENOSPC);
  buffer.append("cd");
  // Nothing is pending here: the kept error alone makes the flush fail.
  EXPECT_FALSE(buffer.flush());
  EXPECT_EQ(buffer.error(), ENOSPC);
  EXPECT_EQ(writeAll(full.fd(), "x"), ENOSPC);
}

}  // namespace
}  // namespace terrain
