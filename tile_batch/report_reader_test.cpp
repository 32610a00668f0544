/*
 * Checks ReportReader on line ends, on lines that span several refills, and on its promise to read
 * only what the file held at construction. Simple cases use readLines, which writes a temporary
 * file and drains a reader over it. The tests on later writes, the file offset and failures build
 * the reader themselves, since there the order of opening, writing and constructing is what
 * matters.
 */
#include "tile_batch/report_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

// Returns every line ReportReader reads from a file holding `content`.
std::vector<std::string> readLines(const std::string& content) {
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "report").string();
  testing_support::writeFile(path, content);
  const posix::Descriptor file = testing_support::openFile(path, O_RDONLY);
  // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
  // here and the run goes on.
  EXPECT_GE(file.get(), 0);
  ReportReader reader(file.get());
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  // next() returns false for a failed read as well as at the end, so without this check a
  // truncated result could pass for a short file.
  EXPECT_EQ(reader.error(), 0);
  return lines;
}

TEST(ReportReaderTest, RemovesOnlyTheLineEnd) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  // In "\r\r\n" only the CR next to the LF goes, which leaves a line of one CR. The NUL case
  // passes explicit lengths because a string built from a bare literal would stop at the NUL.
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

TEST(ReportReaderTest, ReadsLinesOfAnyLengthAcrossItsBuffer) {
  // Lengths around the buffer's size, so that line ends (and the CR of a CR
  // LF) fall on every side of a refill.
  for (const std::size_t length : {8190U, 8191U, 8192U, 8193U, 100000U}) {
    const std::string longLine(length, 'x');
    std::string content = longLine;
    // At 8191 the CR is the last byte of the first full buffer and the LF the first of the next,
    // so the CR has to be found in the line already gathered. At 8190 the LF is the last byte of
    // the buffer, and the next line starts with a refill.
    content.append("\r\n").append(longLine).append("\nend");
    EXPECT_EQ(readLines(content),
              (std::vector<std::string>{longLine, longLine, "end"}))
        << length;
  }
}

TEST(ReportReaderTest, ReadsOnlyWhatTheFileHeldWhenMade) {
  struct Case {
    const char* name;
    std::string before;  // in the file when the reader is made
    std::string after;   // written to it later
    std::vector<std::string> lines;
  };
  const std::string longLine(10000, 'x');  // longer than the buffer
  // The last case holds 20001 bytes when the reader is made. After two full buffers of 8192,
  // fill() may ask for only 3617 more, so the appended "x" does not join the second line.
  const Case kCases[] = {
      {"an empty file", "", "late\n", {}},
      {"after a line end", "first\n", "late\n", {"first"}},
      {"inside a line, which ends there",
       "first\nsec",
       "ond\n",
       {"first", "sec"}},
      {"inside a CR LF, whose CR stays", "first\r", "\n", {"first\r"}},
      {"inside a long line",
       longLine + "\n" + longLine,
       "x\n",
       {longLine, longLine}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const testing_support::TempDir dir;
    const std::string path = (dir.path() / "report").string();
    testing_support::writeFile(path, c.before);
    // O_APPEND puts the later write behind the existing content; without it the write would start
    // at offset 0 and overwrite what the reader is to find.
    const posix::Descriptor file =
        testing_support::openFile(path, O_RDWR | O_APPEND);
    ASSERT_GE(file.get(), 0);
    // The reader has to be made before the write below, because its constructor is what fixes the
    // size.
    ReportReader reader(file.get());
    ASSERT_EQ(::write(file.get(), c.after.data(), c.after.size()),
              static_cast<ssize_t>(c.after.size()));
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(ReportReaderTest, ReadsFromTheStartWhereverTheOffsetIs) {
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "report").string();
  const posix::Descriptor file =
      testing_support::openFile(path, O_RDWR | O_CREAT);
  ASSERT_GE(file.get(), 0);
  const std::string content = "first\nsecond\n";
  // The write leaves the descriptor's offset at 13, so the reader finds "first" only if it ignores
  // that offset.
  ASSERT_EQ(::write(file.get(), content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  ReportReader reader(file.get());
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "first");
  // Still 13 after a line was read: the reads did not move the offset.
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR),
            static_cast<off_t>(content.size()));
}

TEST(ReportReaderTest, AFailedReadIsReported) {
  const testing_support::TempDir dir;
  const std::string path = (dir.path() / "report").string();
  // The file must not be empty: with a size of 0 fill() would return before trying a read, and
  // error() would stay 0.
  testing_support::writeFile(path, "a line\n");
  const posix::Descriptor writeOnly = testing_support::openFile(path, O_WRONLY);
  ASSERT_GE(writeOnly.get(), 0);
  struct Case {
    const char* name;
    int fd;
  };
  // The two cases fail at different points, the first in the constructor when the size is asked
  // for, the second in the first fill().
  const Case kCases[] = {
      {"no open file: its size cannot be learnt", -1},
      {"a file open for writing only: it cannot be read", writeOnly.get()},
  };
  for (const Case& c : kCases) {
    ReportReader reader(c.fd);
    std::string line;
    EXPECT_FALSE(reader.next(line)) << c.name;
    EXPECT_EQ(reader.error(), EBADF) << c.name;
  }
}

}  // namespace
}  // namespace terrain
