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
    const char* from;            // nullptr: no --from
    const char* tile = nullptr;  // nullptr: no --tile
  };
  const Case kCases[] = {
      {{"tb"}, Action::kUsage, "", "", nullptr},
      {{"tb", "work/"}, Action::kUsage, "", "", nullptr},
      {{"tb", "--help"}, Action::kHelp, "", "", nullptr},
      {{"tb", "--version"}, Action::kVersion, "", "", nullptr},
      {{"tb", "--bogus"}, Action::kUsage, "", "", nullptr},
      {{"tb", "work/", "out/"}, Action::kSweep, "work/", "out/", nullptr},
      {{"tb", "work/", "out/", "extra"},
       Action::kSweep,
       "work/",
       "out/",
       nullptr},
      {{"tb", "--help", "out/"}, Action::kSweep, "--help", "out/", nullptr},
      {{"tb", "--version", "--help"},
       Action::kSweep,
       "--version",
       "--help",
       nullptr},
      {{"tb", "--from"}, Action::kUsage, "", "", nullptr},
      {{"tb", "--from", "452528"}, Action::kUsage, "", "", nullptr},
      {{"tb", "--from", "452528", "work/"}, Action::kUsage, "", "", nullptr},
      {{"tb", "--from", "452528", "work/", "out/"},
       Action::kSweep,
       "work/",
       "out/",
       "452528"},
      {{"tb", "--from", "x", "work/", "out/", "extra"},
       Action::kSweep,
       "work/",
       "out/",
       "x"},
      // Only the first argument can be the option.
      {{"tb", "work/", "--from", "452528"},
       Action::kSweep,
       "work/",
       "--from",
       nullptr},
      {{"tb", "--list"}, Action::kUsage, "", "", nullptr},
      {{"tb", "--list", "work/"}, Action::kUsage, "", "", nullptr},
      {{"tb", "--list", "work/", "out/"},
       Action::kList,
       "work/",
       "out/",
       nullptr},
      {{"tb", "--list", "--from", "452528", "work/"},
       Action::kUsage,
       "",
       "",
       nullptr},
      {{"tb", "--list", "--from", "452528", "work/", "out/"},
       Action::kList,
       "work/",
       "out/",
       "452528"},
      {{"tb", "--tile", "452528", "work/"}, Action::kUsage, "", "", nullptr},
      {{"tb", "--tile", "452528", "work/", "out/", "extra"},
       Action::kTile,
       "work/",
       "out/",
       nullptr,
       "452528"},
  };
  for (const Case& c : kCases) {
    const CommandLine command =
        parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    std::string row;
    for (const char* arg : c.argv) row.append(arg).append(" ");
    EXPECT_EQ(command.action, c.action) << row;
    EXPECT_EQ(command.program, "tb") << row;
    EXPECT_EQ(command.workBase, c.workBase) << row;
    EXPECT_EQ(command.outputBase, c.outputBase) << row;
    EXPECT_EQ(command.from.value_or("(none)"),
              c.from != nullptr ? c.from : "(none)")
        << row;
    EXPECT_EQ(command.tile.value_or("(none)"),
              c.tile != nullptr ? c.tile : "(none)")
        << row;
  }
}

TEST(CommandLineTest, HelpStartsWithTheUsageLine) {
  const std::string usage =
      "Usage: ./tb <work_base> <output_base>\n"
      "   or: ./tb --from <index> <work_base> <output_base>\n"
      "   or: ./tb --list [--from <index>] <work_base> <output_base>\n"
      "   or: ./tb --tile <index> <work_base> <output_base>";
  EXPECT_EQ(usageText("./tb"), usage);
  const std::string help = helpText("./tb");
  EXPECT_EQ(help.rfind(usage + "\n", 0), 0U);
  EXPECT_NE(help.back(), '\n');
}

}  // namespace
}  // namespace terrain
