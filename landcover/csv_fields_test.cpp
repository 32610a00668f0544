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
    splitCsvFields(c.record, fields);
    std::vector<std::string> values(fields.size());
    std::transform(fields.begin(), fields.end(), values.begin(), csvFieldValue);
    EXPECT_EQ(values, c.values) << c.record;
  }
}

TEST(CsvFieldsTest, QuotesAFieldOnlyWhereItsBytesNeedIt) {
  struct Case {
    const char* value;
    const char* field;
  };
  constexpr Case kCases[] = {
      {"Water Bodies", "Water Bodies"},
      {"Mixed Dryland/Irrigated Cropland and Pasture",
       "Mixed Dryland/Irrigated Cropland and Pasture"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(csvField(c.value), c.field) << c.value;
    // Read back, the field is the value again.
    std::vector<std::string_view> fields;
    const std::string field = csvField(c.value);
    splitCsvFields(field, fields);
    ASSERT_EQ(fields.size(), 1U) << c.value;
    EXPECT_EQ(csvFieldValue(fields[0]), c.value);
  }
}

}  // namespace
}  // namespace terrain
