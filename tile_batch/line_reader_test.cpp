/*
 * Checks LineReader against files written for each test: which bytes of a line end are dropped,
 * how lines longer than a buffer come out, and how a byte limit cuts the reading. Most cases go
 * through readLines, which writes the content to a temporary file, drains the reader and expects
 * no error at the end. The last two tests build the reader themselves, because they need control
 * over the descriptor: one moves its file offset first, the other hands over a pipe.
 */
#include "tile_batch/line_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/descriptor.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

// Returns every line LineReader reads from the first `size` bytes of a file
// holding `content`, all of it by default.
std::vector<std::string> readLines(const std::string& content,
                                   std::size_t size = std::string::npos) {
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "report").string();
  testing_support::writeFile(path, content);
  const testing_support::Descriptor file(path, O_RDONLY);
  // EXPECT rather than ASSERT, since the fatal macros return without a value and this function has
  // to return a vector.
  EXPECT_GE(file.get(), 0);
  // The default size, npos, is cut to the content's length here, so the reader is given no size
  // larger than the file.
  LineReader reader(file.get(),
                    static_cast<off_t>(std::min(size, content.size())));
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  // A false next() ends the loop both at the end and on a failure; only error() tells them apart.
  EXPECT_EQ(reader.error(), 0);
  return lines;
}

TEST(LineReaderTest, RemovesOnlyTheLineEnd) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"empty file", "", {}},
      {"one line", "a\n", {"a"}},
      {"empty lines", "\n\n", {"", ""}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"a CR elsewhere stays", "a\rb\n\r\r\n", {"a\rb", "\r"}},
      {"last line without LF, taken whole", "a\nb", {"a", "b"}},
      {"last line a lone CR", "a\n\r", {"a", "\r"}},
      {"NUL bytes stay", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(readLines(c.content), c.lines) << c.name;
  }
}

TEST(LineReaderTest, ReadsLinesOfAnyLengthAcrossItsBuffer) {
  // Lengths around the buffer's size, so that line ends (and the CR of a CR
  // LF) fall on every side of a refill.
  for (const std::size_t length : {8190U, 8191U, 8192U, 8193U, 100000U}) {
    const std::string longLine(length, 'x');
    std::string content = longLine;
    // With a length of 8191 the CR is byte 8192 of the content and its LF byte 8193.
    content.append("\r\n").append(longLine).append("\nend");
    EXPECT_EQ(readLines(content),
              (std::vector<std::string>{longLine, longLine, "end"}))
        << length;
  }
}

TEST(LineReaderTest, ReadsNothingBeyondItsSize) {
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::string> lines;
  };
  // "first" and its LF take 6 bytes and "second" the next 6, so 13 bytes include the CR but not
  // the LF, and 14 include both.
  const Case kCases[] = {
      {"nothing", 0, {}},
      {"up to a line end", 6, {"first"}},
      {"into a line, which ends there", 9, {"first", "sec"}},
      {"into a CR LF, whose CR stays", 13, {"first", "second\r"}},
      {"the whole file", 14, {"first", "second"}},
  };
  // Far beyond the buffer too, so that the size also cuts a refill short.
  const std::string longLine(10000, 'x');
  for (const Case& c : kCases) {
    EXPECT_EQ(readLines("first\nsecond\r\n" + longLine, c.size), c.lines)
        << c.name;
  }
  // The limit of 10002 bytes covers the long line, its LF and a single byte of the second line.
  EXPECT_EQ(readLines(longLine + "\n" + longLine, longLine.size() + 2),
            (std::vector<std::string>{longLine, "x"}));
}

TEST(LineReaderTest, ReadsFromTheStartWhereverTheOffsetIs) {
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "report").string();
  const testing_support::Descriptor file(path, O_RDWR | O_CREAT);
  ASSERT_GE(file.get(), 0);
  const std::string content = "first\nsecond\n";
  // This leaves the shared offset at 13, the end of the file, where a plain read() would find
  // nothing.
  ASSERT_EQ(::write(file.get(), content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  LineReader reader(file.get(), static_cast<off_t>(content.size()));
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "first");
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR),
            static_cast<off_t>(content.size()));
}

TEST(LineReaderTest, AFailedReadIsReported) {
  int pipeEnds[2];
  // The write end stays open with nothing written, so a plain read() would block here, while a
  // positioned one fails at once.
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // A pipe cannot be read at an offset.
  LineReader reader(pipeEnds[0], 1);
  std::string line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), ESPIPE);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace terrain
