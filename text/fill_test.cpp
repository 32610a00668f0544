/*
 * Checks fill() with a table of cases, each holding the text already filled, the text expected and
 * a name to print on failure.
 */
#include "text/fill.hpp"

#include <gtest/gtest.h>

#include <string>

namespace terrain {
namespace {

TEST(FillTest, ReplacesEachPlaceholderByTheNextValue) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  const Case kCases[] = {
      {"no placeholder", fill("plain", {"x"}), "plain"},
      {"in order", fill("%s to %s", {"a", "b"}), "a to b"},
      {"a value holding the placeholder stays as it is",
       fill("%s, %s", {"%s", "b"}), "%s, b"},
      {"too few values", fill("%s and %s", {"a"}), "a and %s"},
      {"empty value", fill("[%s]", {""}), "[]"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports every failing case.
  for (const Case& c : kCases) EXPECT_EQ(c.text, c.expected) << c.name;
}

}  // namespace
}  // namespace terrain
