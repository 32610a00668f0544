/*
 * Checks how scanArguments() sorts a command line under the default rules and under
 * strictScanRules(), and that argumentWords() copies a vector unchanged. One table drives the scan
 * test: each row gives the words, the rule set and what must end up in each result field, and
 * scanWords() runs it against the same two options and operand limit. Pairs of rows feed the same
 * words to both rule sets, so a row shows which form a rule turns on or off.
 */
#include "arguments/argument_scan.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace terrain {
namespace {

using Kind = OptionSpec::Kind;

constexpr std::size_t kOperands = 1;  // the operands a scan keeps

// Returns `words`, the program's name first, scanned for one flag "--all"
// and one option "--name" with a value, keeping one operand.
ScannedArguments scanWords(const std::vector<const char*>& words,
                           const ScanRules& rules) {
  // The option specs are temporaries, gone once the call returns. The names the result keeps as
  // views stay valid because they point into the string literals. The scan starts at index 1, so
  // the first word is never sorted.
  return scanArguments(static_cast<int>(words.size()), words.data(),
                       {{"--all", Kind::kFlag}, {"--name", Kind::kValue}},
                       kOperands, rules);
}

TEST(ArgumentScanTest, EachRuleDecidesItsOwnForm) {
  struct Case {
    const char* row;
    bool strict;
    std::vector<const char*> words;
    // An empty initializer here means the option must be absent, which differs from an option
    // present with the value "".
    std::optional<std::string> name;  // the value of --name
    std::vector<std::string> operands;
    std::vector<std::string> extras;
    std::optional<std::string> unknown;
    std::optional<std::string> repeated;
    std::optional<std::string> surplus;
    std::optional<std::string> missingValue;
  };
  // Words placed after a stopping point prove that the scan really ended there. In "repeated,
  // strict", the second "--all" stops it, so "-q" never becomes unknown; in "surplus, default",
  // "-q" is a plain operand and joins "b" in the extras.
  const Case cases[] = {
      {"joined value",
       false,
       {"p", "--name=x", "a"},
       "x",
       {"a"},
       {},
       {},
       {},
       {},
       {}},
      {"joined value, strict",
       true,
       {"p", "--name=x", "a"},
       {},
       {},
       {},
       "--name=x",
       {},
       {},
       {}},
      {"end of options",
       false,
       {"p", "--", "--all"},
       {},
       {"--all"},
       {},
       {},
       {},
       {},
       {}},
      {"end of options, strict",
       true,
       {"p", "--", "a"},
       {},
       {},
       {},
       "--",
       {},
       {},
       {}},
      {"single hyphen, default",
       false,
       {"p", "-x", "a"},
       {},
       {"-x"},
       {"a"},
       {},
       {},
       {},
       {}},
      {"single hyphen, strict",
       true,
       {"p", "-x", "a"},
       {},
       {},
       {},
       "-x",
       {},
       {},
       {}},
      {"the hyphen alone, strict",
       true,
       {"p", "-", "--all"},
       {},
       {"-"},
       {},
       {},
       {},
       {},
       {}},
      {"misspelled, default",
       false,
       {"p", "-name", "v"},
       {},
       {"v"},
       {},
       "-name",
       {},
       {},
       {}},
      {"repeated, default",
       false,
       {"p", "--all", "--all", "a"},
       {},
       {"a"},
       {"--all"},
       {},
       {},
       {},
       {}},
      {"repeated, strict",
       true,
       {"p", "--all", "a", "--all", "-q"},
       {},
       {"a"},
       {},
       {},
       "--all",
       {},
       {}},
      {"repeated before its missing value, strict",
       true,
       {"p", "--name", "x", "--name"},
       "x",
       {},
       {},
       {},
       "--name",
       {},
       {}},
      {"surplus, default",
       false,
       {"p", "a", "b", "-q"},
       {},
       {"a"},
       {"b", "-q"},
       {},
       {},
       {},
       {}},
      {"surplus, strict",
       true,
       {"p", "a", "b", "-q"},
       {},
       {"a"},
       {},
       {},
       {},
       "b",
       {}},
      {"unknown stops, strict",
       true,
       {"p", "--bogus", "a", "b"},
       {},
       {},
       {},
       "--bogus",
       {},
       {},
       {}},
      {"missing value",
       true,
       {"p", "--name"},
       {},
       {},
       {},
       {},
       {},
       {},
       "--name"},
  };
  for (const Case& c : cases) {
    // Every field is compared, including those expected empty, so an argument reported in two
    // places fails its row.
    const ScannedArguments scanned =
        scanWords(c.words, c.strict ? strictScanRules() : ScanRules{});
    EXPECT_EQ(scanned.option("--name"), c.name) << c.row;
    EXPECT_EQ(scanned.operands, c.operands) << c.row;
    EXPECT_EQ(scanned.extras, c.extras) << c.row;
    EXPECT_EQ(scanned.unknown, c.unknown) << c.row;
    EXPECT_EQ(scanned.repeated, c.repeated) << c.row;
    EXPECT_EQ(scanned.surplus, c.surplus) << c.row;
    EXPECT_EQ(scanned.missingValue, c.missingValue) << c.row;
  }
}

TEST(ArgumentScanTest, TheWordsAreTheVectorAsGiven) {
  const char* const argv[] = {"p", "--name=x", "", nullptr};
  // The empty word must be kept; with a count of 3 the closing null is not reached.
  EXPECT_EQ(argumentWords(3, argv),
            (std::vector<std::string>{"p", "--name=x", ""}));
  EXPECT_TRUE(argumentWords(0, argv).empty());
}

}  // namespace
}  // namespace terrain
