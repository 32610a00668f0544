#include "tile_batch/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terrain {
namespace {

TEST(CommandLineTest, OptionsStandAloneAndEverythingElseSweeps) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<const char*> argv;
    Action action;
    const char* workBase;
    const char* outputBase;
  };
  const Case kCases[] = {
      {{"tb"}, Action::kUsage, "", ""},
      {{"tb", "work/"}, Action::kUsage, "", ""},
      {{"tb", "--help"}, Action::kHelp, "", ""},
      {{"tb", "--version"}, Action::kVersion, "", ""},
      {{"tb", "--bogus"}, Action::kUsage, "", ""},
      {{"tb", "work/", "out/"}, Action::kSweep, "work/", "out/"},
      {{"tb", "work/", "out/", "extra"}, Action::kSweep, "work/", "out/"},
      {{"tb", "--help", "out/"}, Action::kSweep, "--help", "out/"},
      {{"tb", "--version", "--help"}, Action::kSweep, "--version", "--help"},
  };
  for (const Case& c : kCases) {
    const CommandLine command =
        parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    const std::string row = c.argv.size() > 1 ? c.argv[1] : "(none)";
    EXPECT_EQ(command.action, c.action) << row;
    EXPECT_EQ(command.program, "tb") << row;
    EXPECT_EQ(command.workBase, c.workBase) << row;
    EXPECT_EQ(command.outputBase, c.outputBase) << row;
  }
}

TEST(CommandLineTest, HelpStartsWithTheUsageLine) {
  EXPECT_EQ(usageText("./tb"), "Usage: ./tb <work_base> <output_base>");
  const std::string help = helpText("./tb");
  EXPECT_EQ(help.rfind("Usage: ./tb <work_base> <output_base>\n", 0), 0U);
  EXPECT_NE(help.back(), '\n');
}

}  // namespace
}  // namespace terrain
