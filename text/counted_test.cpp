/*
 * Checks the wording and number formatting of counted() over a table of finished texts, built in
 * full before the first comparison.
 */
#include "text/counted.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace terrain {
namespace {

TEST(CountedTest, TakesTheSingularForOneAlone) {
  struct Case {
    const char* name;
    // Holds the result, not the count, since the cases pass counts of different integer types.
    std::string text;
    const char* expected;
  };
  const Case kCases[] = {
      {"one", counted(1L, "tile built", "tiles built"), "1 tile built"},
      {"none is plural", counted(0L, "tile built", "tiles built"),
       "0 tiles built"},
      {"many", counted(std::uint64_t{2}, "record", "records"), "2 records"},
      {"negative one is plural", counted(-1, "tile", "tiles"), "-1 tiles"},
      {"the largest count, in full",
       counted(std::numeric_limits<std::uint64_t>::max(), "line", "lines"),
       "18446744073709551615 lines"},
  };
  // EXPECT_EQ doesn't stop the loop, so one run reports every failing case by name.
  for (const Case& c : kCases) EXPECT_EQ(c.text, c.expected) << c.name;
}

}  // namespace
}  // namespace terrain
