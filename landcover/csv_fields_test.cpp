#include "landcover/csv_fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

}  // namespace
}  // namespace terrain
