/*
 * Drives the buffer with real files and reads them back between calls, which shows what has
 * reached the descriptor and what is still held. Failures come from /dev/full, where a write gives
 * ENOSPC, and from a descriptor open for reading only. Several texts are sized from kCapacity,
 * 65536 bytes, to land just below, on or above the limit.
 */
#include "posix/output_buffer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "posix/write_all.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::posix {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;

TEST(OutputBufferTest, WritesEverythingInOrderOnlyWhenFullOrFlushed) {
  const TempDir dir;
  const fs::path file = dir.path() / "out";
  const Descriptor out =
      testing_support::openFile(file, O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(out.get(), 0);
  // With 65535 bytes held, one more fills the buffer exactly and is still not written; the two
  // after that are the first that do not fit.
  const std::string nearlyFull(OutputBuffer::kCapacity - 1, 'a');
  const std::string tooLarge(OutputBuffer::kCapacity + 1, 'c');
  OutputBuffer buffer(out.get());
  buffer.append(nearlyFull);
  buffer.append("");
  buffer.append("b");
  EXPECT_EQ(readFile(file), "") << "written before the buffer was full";
  buffer.append("bb");  // does not fit
  EXPECT_EQ(readFile(file), nearlyFull + "b");
  // "bb" is still held here and must go out first, or the large text, which bypasses the buffer,
  // would overtake it.
  buffer.append(tooLarge);  // larger than the whole buffer
  EXPECT_EQ(readFile(file), nearlyFull + "b" + "bb" + tooLarge);
  buffer.append("d");
  EXPECT_TRUE(buffer.flush());
  EXPECT_EQ(readFile(file), nearlyFull + "b" + "bb" + tooLarge + "d");
  EXPECT_FALSE(buffer.failed());
}

TEST(OutputBufferTest, RoomWrittenInPlaceComesOutInOrder) {
  const TempDir dir;
  const fs::path file = dir.path() / "out";
  const Descriptor out =
      testing_support::openFile(file, O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(out.get(), 0);
  OutputBuffer buffer(out.get());
  buffer.append("a");
  // The pointer is good only until the next append() or room(), which may resize the buffer and
  // move its bytes.
  char* room = buffer.room(8);
  ASSERT_NE(room, nullptr);
  // Room beyond what is committed is overwritten by what comes next.
  const std::string_view written = "bcdXXXXX";
  std::copy(written.begin(), written.end(), room);
  // Only 3 of the 8 bytes count: the 1 byte held becomes 4, and the "e" that follows lands on the
  // first X.
  buffer.commit(3);
  buffer.append("e");
  // The 5 bytes of "abcde" and these 65530 make 65535, so one byte is free and a request for 2
  // forces a flush.
  const std::string nearlyFull(OutputBuffer::kCapacity - 6, 'f');
  buffer.append(nearlyFull);
  EXPECT_EQ(readFile(file), "") << "written before the buffer was full";
  room = buffer.room(2);  // does not fit: what it holds goes out first
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(readFile(file), "abcde" + nearlyFull);
  const std::string_view more = "gh";
  std::copy(more.begin(), more.end(), room);
  buffer.commit(2);
  // Refused for its size alone, which is no failed write: "gh" stays held and the flush after it
  // succeeds.
  EXPECT_EQ(buffer.room(OutputBuffer::kCapacity + 1), nullptr);
  EXPECT_TRUE(buffer.flush());
  EXPECT_EQ(readFile(file), "abcde" + nearlyFull + "gh");

  const Descriptor full = testing_support::openFile("/dev/full", O_WRONLY);
  ASSERT_GE(full.get(), 0);
  OutputBuffer failing(full.get());
  // Exactly kCapacity bytes are held without a write, so the failure first arises in the flush
  // that room(1) needs.
  failing.append(std::string(OutputBuffer::kCapacity, 'x'));
  EXPECT_EQ(failing.room(1), nullptr) << "room after a failed write";
  EXPECT_EQ(failing.error(), ENOSPC);
}

TEST(OutputBufferTest, AFailedWriteIsKeptAndStopsAllWriting) {
  const Descriptor full = testing_support::openFile("/dev/full", O_WRONLY);
  ASSERT_GE(full.get(), 0);
  OutputBuffer buffer(full.get());
  // Two bytes are only held, so the full device goes unnoticed until the flush.
  buffer.append("ab");
  EXPECT_FALSE(buffer.failed());
  EXPECT_FALSE(buffer.flush());
  EXPECT_EQ(buffer.error(), ENOSPC);
  buffer.append("cd");
  // Nothing is held, as "cd" was dropped; the result comes from the remembered error.
  EXPECT_FALSE(buffer.flush());
  EXPECT_EQ(buffer.error(), ENOSPC);
  EXPECT_EQ(writeAll(full.get(), "x"), ENOSPC);
}

// Writes `line` and a line end, flushed, as tile_batch prints each line.
bool printLine(OutputBuffer& buffer, std::string_view line) {
  buffer.append(line);
  buffer.append("\n");
  return buffer.flush();
}

TEST(OutputBufferTest, FlushedAfterEachLineWritesEachLineWithItsLineEnd) {
  const testing_support::TempDir dir;
  const fs::path path = dir.path() / "out";
  Descriptor file = testing_support::openFile(path, O_WRONLY | O_CREAT);
  ASSERT_GE(file.get(), 0);
  OutputBuffer writer(file.get());
  // Longer than kCapacity, so append() writes the line at once and its line end follows in a
  // second write, made by the flush.
  const std::string longLine(100000, 'x');
  EXPECT_TRUE(printLine(writer, "Bucket = -153:0, 68:6"));
  EXPECT_TRUE(printLine(writer, ""));
  EXPECT_TRUE(printLine(writer, longLine));
  writer.append("no line end");
  EXPECT_TRUE(writer.flush());
  EXPECT_FALSE(writer.failed());
  file.close();
  EXPECT_EQ(readFile(path),
            "Bucket = -153:0, 68:6\n\n" + longLine + "\nno line end");
}

TEST(OutputBufferTest, TheFirstFailedWriteIsKeptAndEndsTheWriting) {
  struct Case {
    const char* name;
    const char* path;
    int flags;
    int error;
  };
  constexpr Case kCases[] = {
      {"full disk", "/dev/full", O_WRONLY, ENOSPC},
      {"opened for reading only", "/dev/null", O_RDONLY, EBADF},
  };
  for (const Case& c : kCases) {
    Descriptor file = testing_support::openFile(c.path, c.flags);
    ASSERT_GE(file.get(), 0) << c.name;
    OutputBuffer writer(file.get());
    EXPECT_FALSE(printLine(writer, "lost")) << c.name;
    EXPECT_EQ(writer.error(), c.error) << c.name;
    // The buffer still has the old number, on which a write would now give EBADF; in the full disk
    // row, an error that stays ENOSPC shows that none was tried.
    file.close();
    EXPECT_FALSE(printLine(writer, "never tried")) << c.name;
    EXPECT_EQ(writer.error(), c.error) << c.name;
    // Opened afresh to show that writeAll by itself reports the same number as the buffer kept.
    const Descriptor again = testing_support::openFile(c.path, c.flags);
    EXPECT_EQ(writeAll(again.get(), "x"), c.error) << c.name;
  }
}

}  // namespace
}  // namespace terrain::posix
