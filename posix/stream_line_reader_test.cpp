#include "posix/stream_line_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "posix/descriptor.hpp"

namespace terrain::posix {
namespace {

// One line as the reader returned it.
struct ReadLine {
  std::string text;
  std::uint64_t number;
  bool tooLong;
  bool operator==(const ReadLine& other) const {
    return text == other.text && number == other.number &&
           tooLong == other.tooLong;
  }
};

std::ostream& operator<<(std::ostream& out, const ReadLine& line) {
  return out << line.number << ":\"" << line.text << "\""
             << (line.tooLong ? " (too long)" : "");
}

// A pipe holding `input`, its writing end closed: reading it gives `input`
// and then the end.
class FilledPipe {
 public:
  explicit FilledPipe(const std::string& input) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    readEnd_ = Descriptor(ends[0]);
    const Descriptor writeEnd(ends[1]);
    EXPECT_EQ(::write(writeEnd.get(), input.data(), input.size()),
              static_cast<ssize_t>(input.size()));
  }
  int fd() const { return readEnd_.get(); }

 private:
  Descriptor readEnd_;
};

// Returns every line `reader` gives.
std::vector<ReadLine> readAll(StreamLineReader& reader) {
  std::vector<ReadLine> lines;
  while (const std::optional<StreamLineReader::Line> line = reader.next()) {
    lines.push_back({std::string(line->text), line->number, line->tooLong});
  }
  return lines;
}

TEST(StreamLineReaderTest, SplitsAtLineFeedsWhereverTheReadsEnd) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<ReadLine> lines;
  };
  // Lines of up to 4 bytes, read through a buffer of 6: every line of the
  // limit's length with CR and LF just fits.
  const Case kCases[] = {
      {"empty", "", {}},
      {"one line", "ab\n", {{"ab", 1, false}}},
      {"no last line end", "ab\ncd", {{"ab", 1, false}, {"cd", 2, false}}},
      {"empty lines count",
       "\n\nab\n",
       {{"", 1, false}, {"", 2, false}, {"ab", 3, false}}},
      {"CR LF", "abcd\r\nx\r\n", {{"abcd", 1, false}, {"x", 2, false}}},
      {"CR at the end", "abcd\r", {{"abcd", 1, false}}},
      {"CR elsewhere stays",
       "a\rb\n\r\r\n",
       {{"a\rb", 1, false}, {"\r", 2, false}}},
      {"lines across reads",
       "abc\ndefg\nhi\n",
       {{"abc", 1, false}, {"defg", 2, false}, {"hi", 3, false}}},
      {"one byte too long",
       "abcde\nf\n",
       {{"abcde", 1, true}, {"f", 2, false}}},
      {"too long, at the end", "abcde", {{"abcde", 1, true}}},
      {"too long over many reads",
       "abcdefghijklmnopqrstuvwxyz\nok\n",
       {{"abcdef", 1, true}, {"ok", 2, false}}},
      {"too long up to the end",
       "abcdefghijklmnopqrstuvwxyz",
       {{"abcdef", 1, true}}},
      {"CR LF after too long",
       "abcdefgh\r\n\r\nz",
       {{"abcdef", 1, true}, {"", 2, false}, {"z", 3, false}}},
  };
  constexpr std::size_t kMaxLine = 4;
  constexpr std::size_t kBuffer = 6;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FilledPipe pipe(c.input);
    StreamLineReader reader(pipe.fd(), {kMaxLine, kBuffer},
                            [] { return true; });
    EXPECT_EQ(readAll(reader), c.lines);
  }
}

TEST(StreamLineReaderTest, CallsBeforeWaitBeforeEveryReadAndStopsWhenItSaysSo) {
  const FilledPipe pipe("ab\ncd\nef\n");
  std::vector<std::size_t> linesBeforeEachWait;
  std::vector<ReadLine> lines;
  StreamLineReader reader(pipe.fd(), {4, 6}, [&] {
    linesBeforeEachWait.push_back(lines.size());
    return linesBeforeEachWait.size() < 3;
  });
  while (const std::optional<StreamLineReader::Line> line = reader.next()) {
    lines.push_back({std::string(line->text), line->number, line->tooLong});
  }
  // The first read fills "ab\ncd\n" and answers two lines; the second gets
  // "ef\n"; the third wait says stop, before the end is even seen.
  EXPECT_EQ(linesBeforeEachWait, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(lines, (std::vector<ReadLine>{
                       {"ab", 1, false}, {"cd", 2, false}, {"ef", 3, false}}));
}

TEST(StreamLineReaderTest, BufferedGivesTheWholeLinesReadAndNeverReads) {
  const FilledPipe pipe("ab\ncd\ne");
  int waits = 0;
  StreamLineReader reader(pipe.fd(), {4, 16}, [&] {
    ++waits;
    return true;
  });
  EXPECT_FALSE(reader.buffered()) << "nothing read yet";
  EXPECT_EQ(waits, 0);
  const std::optional<StreamLineReader::Line> first = reader.next();
  ASSERT_TRUE(first);
  // Every line a block holds stays valid until the next read, its first
  // among them.
  const std::optional<StreamLineReader::Line> second = reader.buffered();
  ASSERT_TRUE(second);
  EXPECT_EQ(first->text, "ab");
  EXPECT_EQ(second->text, "cd");
  EXPECT_EQ(second->number, 2U);
  EXPECT_FALSE(reader.buffered()) << "\"e\" may go on in the next read";
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(readAll(reader), (std::vector<ReadLine>{{"e", 3, false}}));
}

TEST(StreamLineReaderTest, AFailedReadEndsTheInputWithTheSystemsReason) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);
  const Descriptor writeEnd(ends[1]);
  // The writing end of a pipe cannot be read.
  StreamLineReader reader(writeEnd.get(), {4}, [] { return true; });
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.error(), EBADF);
  EXPECT_FALSE(reader.next()) << "read on after the failure";
  EXPECT_EQ(reader.error(), EBADF);
}

}  // namespace
}  // namespace terrain::posix
