#include "landcover/csv_fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace terrain {
namespace {

TEST(CsvFieldsTest, SplitsARecordIntoItsFieldsAndTheirValues) {
  struct Case {
    std::string record;
    std::vector<std::string> values;
  };
  const Case kCases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a,,b,", {"a", "", "b", ""}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"\"two\nlines\",\" 1.5 \"", {"two\nlines", " 1.5 "}},
      {"\"\"", {""}},
      // Leniently, as readers of CSV commonly take them.
      {"ab\"c,d", {"ab\"c", "d"}},
      {"\"a\"b,c", {"ab", "c"}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string_view> fields;
    splitCsvFields(c.record, ',', fields);
    std::vector<std::string> values(fields.size());
    std::transform(fields.begin(), fields.end(), values.begin(), csvFieldValue);
    EXPECT_EQ(values, c.values) << c.record;
  }
}

TEST(CsvFieldsTest, ASeparatorIsChosenFromTheHeader) {
  struct Case {
    const char* header;
    char separator;
  };
  constexpr Case kCases[] = {
      {"id,lon,lat", ','},
      {"id;lon;lat", ';'},
      {"id\tlon\tlat", '\t'},
      {"id|lon|lat", '|'},
      {"lon", ','},
      {"", ','},
      // Inside quotes, a separator counts for nothing.
      {"\"a;b;c\",lon,lat", ','},
      {"\"a,b,c\";lon;lat", ';'},
      // A tie goes to the one first in the list.
      {"a,b;c", ','},
      {"a;b\tc\td", '\t'},
      // Only the first line counts.
      {"lon;lat\n1,2,3,4", ';'},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(chooseCsvSeparator(c.header), c.separator) << c.header;
  }
}

// Returns the fields of `record`, split at ';' by one splitter fed the
// parts that the offsets `cuts` (ascending) cut it into.
std::vector<std::string> splitInParts(const std::string& record,
                                      const std::vector<std::size_t>& cuts) {
  CsvFieldSplitter splitter(';');
  splitter.startRecord();
  std::vector<std::string> fields;
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (const std::size_t end : cuts) {
    const std::size_t base = splitter.field();
    splitter.split(std::string_view(record).substr(start, end - start), pieces);
    fields.resize(std::max(fields.size(), base + pieces.size()));
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      fields[base + j].append(pieces[j]);
    }
    start = end;
  }
  EXPECT_EQ(splitter.field() + 1, fields.size()) << record;
  return fields;
}

TEST(CsvFieldsTest, ARecordSplitInPartsGivesTheFieldsItGivesWhole) {
  const std::string kRecords[] = {
      "a;\"b;\"\"c\"\"\nd\";;e",
      "\"\";x\"y;\"q\"z;",
      ";;",
      "one",
  };
  for (const std::string& record : kRecords) {
    std::vector<std::string_view> whole;
    splitCsvFields(record, ';', whole);
    const std::vector<std::string> expected(whole.begin(), whole.end());
    // Every cut into two parts, and every byte a part of its own.
    std::vector<std::size_t> bytes;
    for (std::size_t cut = 1; cut <= record.size(); ++cut) {
      bytes.push_back(cut);
      EXPECT_EQ(splitInParts(record, {cut, record.size()}), expected)
          << record << " cut at " << cut;
    }
    EXPECT_EQ(splitInParts(record, bytes), expected) << record << " in bytes";
  }
}

}  // namespace
}  // namespace terrain
