#include "landcover/csv_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "posix/descriptor.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// One record as the reader returned it, its parts joined.
struct ReadRecord {
  std::string text;
  std::string lineEnd;
  std::uint64_t line;
  bool tooLong = false;
  bool unclosedQuote = false;
  bool operator==(const ReadRecord& other) const {
    return text == other.text && lineEnd == other.lineEnd &&
           line == other.line && tooLong == other.tooLong &&
           unclosedQuote == other.unclosedQuote;
  }
};

std::ostream& operator<<(std::ostream& out, const ReadRecord& record) {
  return out << record.line << ":" << displayWord(record.text) << " end \""
             << (record.lineEnd == "\r\n" ? "CRLF"
                 : record.lineEnd == "\n" ? "LF"
                 : record.lineEnd == "\r" ? "CR"
                                          : "")
             << "\"" << (record.tooLong ? " (too long)" : "")
             << (record.unclosedQuote ? " (unclosed)" : "");
}

// Returns every record of `input`, read with records of `maxRecordBytes` at
// most and a buffer of `bufferBytes`.
std::vector<ReadRecord> readAll(const std::string& input,
                                std::size_t maxRecordBytes,
                                std::size_t bufferBytes) {
  const testing_support::TempDir dir;
  testing_support::writeFile(dir.path() / "in.csv", input);
  const posix::Descriptor fd =
      testing_support::openFile(dir.path() / "in.csv", O_RDONLY);
  CsvReader reader(fd.get(), {maxRecordBytes, bufferBytes},
                   [] { return true; });
  std::vector<ReadRecord> records;
  while (const std::optional<CsvRecord> record = reader.next()) {
    ReadRecord read{std::string(record->text), "", record->line,
                    record->tooLong, record->unclosedQuote};
    while (const std::optional<std::string_view> part = reader.nextPart()) {
      read.text.append(*part);
    }
    read.lineEnd = std::string(reader.lineEnd());
    records.push_back(read);
  }
  return records;
}

TEST(CsvReaderTest, SplitsRecordsAtLineEndsOutsideQuotes) {
  constexpr std::size_t kMaxRecordBytes = 16;
  struct Case {
    const char* name;
    std::string input;
    std::vector<ReadRecord> records;
  };
  const Case kCases[] = {
      {"LF and CR LF", "a,b\nc,d\r\n", {{"a,b", "\n", 1}, {"c,d", "\r\n", 2}}},
      {"no line end at the end", "a\nb", {{"a", "\n", 1}, {"b", "", 2}}},
      {"CR at the end", "a\r", {{"a", "\r", 1}}},
      {"blank records",
       "\n\r\nx\n",
       {{"", "\n", 1}, {"", "\r\n", 2}, {"x", "\n", 3}}},
      {"quoted line break",
       "1,\"two\nlines\"\r\n2,x\n",
       {{"1,\"two\nlines\"", "\r\n", 1}, {"2,x", "\n", 3}}},
      {"quoted CR LF and comma",
       "\"a,\r\nb\",c\n",
       {{"\"a,\r\nb\",c", "\n", 1}}},
      {"doubled quotes",
       "\"say \"\"hi\"\"\n\",x\n",
       {{"\"say \"\"hi\"\"\n\",x", "\n", 1}}},
      // A quote inside an unquoted field is one of its bytes.
      {"quote inside a field",
       "ab\"c,d\ne\n",
       {{"ab\"c,d", "\n", 1}, {"e", "\n", 2}}},
      // The form decides what a byte order mark means.
      {"byte order mark",
       "\xef\xbb\xbfid,lon\n1,2\n",
       {{"\xef\xbb\xbfid,lon", "\n", 1}, {"1,2", "\n", 2}}},
      {"unclosed quote",
       "a\n\"b\nc",
       {{"a", "\n", 1}, {"\"b\nc", "", 2, false, true}}},
      {"empty", "", {}},
      // Sixteen bytes is the limit here.
      {"the longest record",
       "1234567890123456\r\nx\n",
       {{"1234567890123456", "\r\n", 1}, {"x", "\n", 2}}},
      {"one byte too long",
       "12345678901234567\r\nx\n",
       {{"12345678901234567", "\r\n", 1, true}, {"x", "\n", 2}}},
      {"much too long, quoted line breaks inside",
       "\"" + std::string(40, 'q') + "\n" + std::string(40, 'r') +
           "\"\r\n\"s\"\n",
       {{"\"" + std::string(40, 'q') + "\n" + std::string(40, 'r') + "\"",
         "\r\n", 1, true},
        {"\"s\"", "\n", 3}}},
      {"too long to the end",
       std::string(40, 'z') + "\r",
       {{std::string(40, 'z'), "\r", 1, true}}},
  };
  for (const Case& c : kCases) {
    // Every buffer size from the least, so that each byte falls on a refill.
    for (std::size_t buffer = kMaxRecordBytes + 3; buffer <= 48; ++buffer) {
      EXPECT_EQ(readAll(c.input, kMaxRecordBytes, buffer), c.records)
          << c.name << ", buffer of " << buffer;
    }
  }
}

TEST(CsvReaderTest, ARecordReadInPartsUsesNoMoreThanTheBuffer) {
  const std::string huge(std::size_t{8} << 20, 'h');
  const std::vector<ReadRecord> records =
      readAll("id\n" + huge + "\nlast\n", 1024, 4096);
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[1].text, huge);
  EXPECT_TRUE(records[1].tooLong);
  EXPECT_EQ(records[2], (ReadRecord{"last", "\n", 3}));
}

}  // namespace
}  // namespace terrain
