#include "landcover/csv_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "landcover/csv_fields.hpp"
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
  bool unclosedQuote = false;
  bool operator==(const ReadRecord& other) const {
    return text == other.text && lineEnd == other.lineEnd &&
           line == other.line && unclosedQuote == other.unclosedQuote;
  }
};

std::ostream& operator<<(std::ostream& out, const ReadRecord& record) {
  return out << record.line << ":" << displayWord(record.text) << " end \""
             << (record.lineEnd == "\r\n" ? "CRLF"
                 : record.lineEnd == "\n" ? "LF"
                 : record.lineEnd == "\r" ? "CR"
                                          : "")
             << "\"" << (record.unclosedQuote ? " (unclosed)" : "");
}

// Returns every record of `input`, split at `separator` and read through a
// buffer of `bufferBytes`, the parts of each joined; counts in `inParts` the
// records that came in parts. With `buffered`, each record is asked of
// buffered() first and of next() only when the buffer holds none whole, as
// the CSV form asks. Every whole record's noted separators must split it as
// splitCsvFields does.
// A separator and a size: no caller has them as two numbers to mix up.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::vector<ReadRecord> readAll(const std::string& input, char separator,
                                std::size_t bufferBytes,
                                std::size_t* inParts = nullptr,
                                bool buffered = false) {
  const testing_support::TempDir dir;
  testing_support::writeFile(dir.path() / "in.csv", input);
  const posix::Descriptor fd =
      testing_support::openFile(dir.path() / "in.csv", O_RDONLY);
  CsvReader reader(fd.get(), bufferBytes, [] { return true; });
  reader.setSeparator(separator);
  std::vector<ReadRecord> records;
  for (;;) {
    std::optional<CsvRecord> record;
    if (buffered) record = reader.buffered();
    if (!record) record = reader.next();
    if (!record) break;
    if (record->separators != nullptr) {
      std::vector<std::string_view> fields;
      splitCsvFields(record->text, separator, fields);
      std::vector<std::string_view> noted;
      std::size_t start = 0;
      for (std::size_t i = 0; i < record->separatorCount; ++i) {
        noted.push_back(
            record->text.substr(start, record->separators[i] - start));
        start = record->separators[i] + 1;
      }
      noted.push_back(record->text.substr(start));
      EXPECT_EQ(noted, fields) << displayWord(record->text);
    } else {
      EXPECT_FALSE(record->whole && !record->unclosedQuote &&
                   record->text.size() < CsvReader::kIndexedSeparators)
          << "a short whole record without its separators noted: "
          << displayWord(record->text);
    }
    ReadRecord read{std::string(record->text), "", record->line,
                    record->unclosedQuote};
    if (!record->whole && inParts != nullptr) ++*inParts;
    while (const std::optional<std::string_view> part = reader.nextPart()) {
      read.text.append(*part);
    }
    read.lineEnd = std::string(reader.lineEnd());
    read.unclosedQuote = reader.unclosedQuote();
    records.push_back(read);
  }
  return records;
}

TEST(CsvReaderTest, SplitsRecordsAtLineEndsOutsideQuotes) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<ReadRecord> records;
    char separator = ',';
  };
  const Case kCases[] = {
      {"LF and CR LF", "a,b\nc,d\r\n", {{"a,b", "\n", 1}, {"c,d", "\r\n", 2}}},
      {"no line end at the end", "a\nb", {{"a", "\n", 1}, {"b", "", 2}}},
      {"CR at the end", "a\r", {{"a", "\r", 1}}},
      // As Python's csv module reads them: every CR that is no CR LF ends
      // a record too, and counts as a line.
      {"lone CRs",
       "lon,lat\r1,2\r\r\n3,4\r",
       {{"lon,lat", "\r", 1},
        {"1,2", "\r", 2},
        {"", "\r\n", 3},
        {"3,4", "\r", 4}}},
      {"CR then LF, then CR",
       "a\r\n\rb\n",
       {{"a", "\r\n", 1}, {"", "\r", 2}, {"b", "\n", 3}}},
      {"blank records",
       "\n\r\nx\n",
       {{"", "\n", 1}, {"", "\r\n", 2}, {"x", "\n", 3}}},
      {"quoted line break",
       "1,\"two\nlines\"\r\n2,x\n",
       {{"1,\"two\nlines\"", "\r\n", 1}, {"2,x", "\n", 3}}},
      // Inside quotes a CR LF is one line, a lone CR another.
      {"quoted CR LF, CR and comma",
       "\"a,\r\nb\rc\",c\nd\n",
       {{"\"a,\r\nb\rc\",c", "\n", 1}, {"d", "\n", 4}}},
      {"doubled quotes",
       "\"say \"\"hi\"\"\n\",x\n",
       {{"\"say \"\"hi\"\"\n\",x", "\n", 1}}},
      // A quote inside an unquoted field is one of its bytes.
      {"quote inside a field",
       "ab\"c,d\ne\n",
       {{"ab\"c,d", "\n", 1}, {"e", "\n", 2}}},
      // A quote opens a field only after the separator.
      {"quote after a semicolon",
       "a;\"b\nc\";d\ne\n",
       {{"a;\"b\nc\";d", "\n", 1}, {"e", "\n", 3}},
       ';'},
      {"the same bytes split at commas",
       "a;\"b\nc\";d\ne\n",
       {{"a;\"b", "\n", 1}, {"c\";d", "\n", 2}, {"e", "\n", 3}}},
      {"quote after a TAB",
       "a\t\"b\rc\"\r\n",
       {{"a\t\"b\rc\"", "\r\n", 1}},
       '\t'},
      // Which mark means what is the form's to decide.
      {"byte order mark",
       "\xef\xbb\xbfid,lon\n1,2\n",
       {{"\xef\xbb\xbfid,lon", "\n", 1}, {"1,2", "\n", 2}}},
      {"unclosed quote",
       "a\n\"b\nc",
       {{"a", "\n", 1}, {"\"b\nc", "", 2, true}}},
      {"unclosed quote ending in CR", "\"b\r", {{"\"b\r", "", 1, true}}},
      {"empty", "", {}},
      {"much longer than the buffer, quoted line breaks inside",
       "\"" + std::string(40, 'q') + "\n" + std::string(40, 'r') +
           "\"\r\n\"s\"\n",
       {{"\"" + std::string(40, 'q') + "\n" + std::string(40, 'r') + "\"",
         "\r\n", 1},
        {"\"s\"", "\n", 3}}},
      {"long to the end",
       std::string(40, 'z') + "\r",
       {{std::string(40, 'z'), "\r", 1}}},
  };
  for (const Case& c : kCases) {
    // Every buffer size from the least, so that each byte falls on a refill
    // and records come whole or in parts.
    for (std::size_t buffer = CsvReader::kMinimumBufferBytes; buffer <= 48;
         ++buffer) {
      EXPECT_EQ(readAll(c.input, c.separator, buffer), c.records)
          << c.name << ", buffer of " << buffer;
      EXPECT_EQ(readAll(c.input, c.separator, buffer, nullptr, true), c.records)
          << c.name << ", buffer of " << buffer << ", buffered first";
    }
  }
}

// Returns a few records, split at `separator`, of fields as exports write
// them and as they go wrong, drawn from `random`.
std::string exportLikeRecords(std::mt19937& random, char separator) {
  const char* const kFields[] = {
      "",
      "12.5",
      "-122.41942",
      "Point 17",
      "\"Bay, San Francisco\"",
      "\"say \"\"hi\"\"\"",
      "\"\"",
      "\"two\nlines\"",
      "\"two\r\nlines\"",
      "\"a lone\rCR\"",
      "\"quoted\" and more",
      "12\" pipe",
  };
  // The stray quotes, rarer than the rest, as in real files.
  const std::size_t kCommonFields = std::size(kFields) - 2;
  const char* const kLineEnds[] = {"\n", "\r\n", "\r"};
  const auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  std::string input;
  const std::size_t records = 1 + below(12);
  for (std::size_t r = 0; r < records; ++r) {
    // Now and then more fields than the reader notes the places of.
    const std::size_t fields = below(20) == 0 ? 70 : 1 + below(8);
    for (std::size_t f = 0; f < fields; ++f) {
      if (f > 0) input += separator;
      input += kFields[below(20) == 0 ? kCommonFields + below(2)
                                      : below(kCommonFields)];
    }
    if (r + 1 < records || below(2) == 0) input += kLineEnds[below(3)];
  }
  return input;
}

TEST(CsvReaderTest, ABufferOfWholeBlocksReadsAsOneOfAFewBytes) {
  // A large buffer reads most records a block of bytes at a time, a small
  // one byte by byte: both must give the same records, line numbers
  // included, whose noted separators readAll checks against
  // splitCsvFields.
  std::mt19937 random(20270102);
  for (int round = 0; round < 300; ++round) {
    for (const char separator : {',', ';'}) {
      const std::string input = exportLikeRecords(random, separator);
      const std::vector<ReadRecord> bytewise = readAll(input, separator, 7);
      EXPECT_EQ(readAll(input, separator, 4096, nullptr, true), bytewise)
          << "round " << round << ": " << displayWord(input);
      EXPECT_EQ(readAll(input, separator, 100), bytewise)
          << "round " << round << ": " << displayWord(input);
    }
  }
}

TEST(CsvReaderTest, ARecordOfAnyLengthPassesThroughTheBufferInParts) {
  const std::string huge(std::size_t{8} << 20, 'h');
  std::size_t inParts = 0;
  const std::vector<ReadRecord> records =
      readAll("id\n" + huge + "\nlast\n", ',', 4096, &inParts);
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[1].text, huge);
  EXPECT_EQ(records[2], (ReadRecord{"last", "\n", 3}));
  EXPECT_EQ(inParts, 1U);
}

TEST(CsvReaderTest, ALoneCrEndsItsRecordBeforeTheNextByteHasCome) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const posix::Descriptor readEnd(ends[0]);
  posix::Descriptor writeEnd(ends[1]);
  const auto write = [&](std::string_view bytes) {
    ASSERT_EQ(::write(writeEnd.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  };
  CsvReader reader(readEnd.get(), 64, [] { return true; });
  struct Step {
    const char* name;
    const char* written;  // before the record is read
    ReadRecord record;
    bool restOfLineEnd;
  };
  // The writer waits for each answer before it writes on, so the reader
  // cannot wait for the byte after a CR: were it an LF, nothing would come.
  const Step kSteps[] = {
      {"a lone CR, at once", "a,b\r", {"a,b", "\r", 1}, false},
      {"the LF after it", "\nc\r", {"", "\n", 1}, true},
      {"the next record, counted once", "", {"c", "\r", 2}, false},
      {"no LF after the CR", "d\r\ne", {"d", "\r\n", 3}, false},
  };
  for (const Step& step : kSteps) {
    write(step.written);
    const std::optional<CsvRecord> record = reader.next();
    ASSERT_TRUE(record) << step.name;
    EXPECT_EQ(
        (ReadRecord{std::string(record->text), std::string(record->lineEnd),
                    record->line, record->unclosedQuote}),
        step.record)
        << step.name;
    EXPECT_EQ(record->restOfLineEnd, step.restOfLineEnd) << step.name;
  }
  writeEnd = posix::Descriptor();
  const std::optional<CsvRecord> last = reader.next();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->text, "e");
  EXPECT_FALSE(reader.next());
}

}  // namespace
}  // namespace terrain
