/*
 * Feeds literal argument vectors to parseCommandLine() and compares the command that comes back
 * with the values written beside them, then checks the texts of usageText() and helpText(). Three
 * of the tests are tables: one holds the fields of accepted and refused lines, one the wording and
 * output stream of usage errors, one the words that spell an option with other dashes. Each row is
 * parsed on its own and shares no state with the others, so rows can be added or moved freely.
 * Optional values are turned into text on both sides first, so one plain comparison covers the
 * absent case too.
 */
#include "tile_batch/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terrain {
namespace {

// Returns the --tile indices of `command`, separated by blanks, or
// "(none)".
std::string tilesText(const CommandLine& command) {
  std::string text;
  for (const std::string& tile : command.tiles) {
    // The blank depends on the text built so far, not on the position in the loop: for 7, 8 and 6
    // it grows as "7", "7 8", "7 8 6". An empty index alone leaves the text empty and so reads as
    // "(none)".
    text += (text.empty() ? "" : " ") + tile;
  }
  return text.empty() ? "(none)" : text;
}

// Returns `text`, or "(none)" for nullptr.
std::string orNone(const char* text) {
  // The test has to come before the conversion, since building a std::string from a null pointer
  // is undefined. An empty text passes through as it is, which keeps an option given as "--from="
  // apart from one not given.
  return text != nullptr ? text : "(none)";
}

// Checks what a refused line leaves behind as well as what an accepted one yields. In {"tb",
// "work/", "out/", "--from"} the error shows only at the last word, after two good bases, yet the
// row expects both bases empty: a parser that fills the command as it goes must not hand back such
// half-read fields. The message and its stream are left to UsageErrorsNameTheProblem.
TEST(CommandLineTest, OptionsWhereverTheyStandJoinedOrNotAndExtrasNamed) {
  using Action = CommandLine::Action;
  // A null text is an option not given; a usage error leaves every field
  // but the action and the program empty.
  struct Case {
    // Starts with the program's name, as argv[0] does. No null pointer closes it, unlike the argv
    // of main, so the parser has only argc to tell it where to stop.
    std::vector<const char*> argv;
    Action action;
    // Both bases are compared with a std::string directly, without orNone(), so they must not be
    // null; rows without bases give "" instead.
    const char* workBase;
    const char* outputBase;
    // Compared as a whole vector, so the order counts as well as the content.
    std::vector<std::string> extras;
    // The fields from here on may be left off a row, but they are filled by position, so setting a
    // late one means writing out those before it: after the extras, false, nullptr, nullptr,
    // "m.svg" sets keepGoing, from, tiles and map.
    bool keepGoing = false;
    const char* from = nullptr;
    const char* tiles = nullptr;  // the --tile indices, blank-separated
    const char* map = nullptr;
    const char* mapLog = nullptr;
  };
  // Two rows worth tracing before changing the scan: in --from 1 a/ b/ --from 2 c the first --from
  // wins, and the second goes to the extras together with its value, giving "--from", "2", "c". In
  // --tile 7 -- --from o/ --list -- the first "--" ends the options and is dropped, so --from
  // becomes the work base, o/ the output base, and --list and the second "--" are extras. A joined
  // value is split at the first "=" only, so --from=x=y yields "x=y".
  const Case kCases[] = {
      {{"tb"}, Action::kUsage, "", "", {}},
      {{"tb", "work/"}, Action::kUsage, "", "", {}},
      {{"tb", "--help"}, Action::kHelp, "", "", {}},
      {{"tb", "--version"}, Action::kVersion, "", "", {}},
      {{"tb", "work/", "out/"}, Action::kSweep, "work/", "out/", {}},
      {{"tb", "work/", "out/", "extra"},
       Action::kSweep,
       "work/",
       "out/",
       {"extra"}},
      // --help or --version first wins, whatever follows.
      {{"tb", "--help", "out/"}, Action::kHelp, "", "", {}},
      {{"tb", "--help", "work/", "out/"}, Action::kHelp, "", "", {}},
      {{"tb", "--version", "--help"}, Action::kVersion, "", "", {}},
      // Anywhere else they are extra arguments, not operands.
      {{"tb", "work/", "out/", "--help"},
       Action::kSweep,
       "work/",
       "out/",
       {"--help"}},
      {{"tb", "w/", "--version", "o/"},
       Action::kSweep,
       "w/",
       "o/",
       {"--version"}},
      {{"tb", "--from"}, Action::kUsage, "", "", {}},
      {{"tb", "--from", "452528"}, Action::kUsage, "", "", {}},
      {{"tb", "--from", "452528", "work/"}, Action::kUsage, "", "", {}},
      {{"tb", "--from", "452528", "work/", "out/"},
       Action::kSweep,
       "work/",
       "out/",
       {},
       false,
       "452528"},
      {{"tb", "--from", "x", "work/", "out/", "extra"},
       Action::kSweep,
       "work/",
       "out/",
       {"extra"},
       false,
       "x"},
      {{"tb", "work/", "--from", "452528", "out/"},
       Action::kSweep,
       "work/",
       "out/",
       {},
       false,
       "452528"},
      {{"tb", "work/", "out/", "--from", "452528"},
       Action::kSweep,
       "work/",
       "out/",
       {},
       false,
       "452528"},
      {{"tb", "work/", "--from", "452528"}, Action::kUsage, "", "", {}},
      {{"tb", "work/", "out/", "--from"}, Action::kUsage, "", "", {}},
      // Only the option's own name is the option.
      {{"tb", "./--from", "out/"}, Action::kSweep, "./--from", "out/", {}},
      {{"tb", "./--list", "o/"}, Action::kSweep, "./--list", "o/", {}},
      {{"tb", "./--keep-going", "o/"},
       Action::kSweep,
       "./--keep-going",
       "o/",
       {}},
      {{"tb", "--from", "1", "a/", "b/", "--from", "2", "c"},
       Action::kSweep,
       "a/",
       "b/",
       {"--from", "2", "c"},
       false,
       "1"},
      {{"tb", "--list", "w/", "o/"}, Action::kList, "w/", "o/", {}},
      {{"tb", "w/", "o/", "--list"}, Action::kList, "w/", "o/", {}},
      {{"tb", "--list", "--from", "1", "w/", "o/"},
       Action::kList,
       "w/",
       "o/",
       {},
       false,
       "1"},
      {{"tb", "w/", "--from", "1", "o/", "--list", "--list"},
       Action::kList,
       "w/",
       "o/",
       {"--list"},
       false,
       "1"},
      {{"tb", "--list", "w/"}, Action::kUsage, "", "", {}},
      {{"tb", "--tile", "7", "w/", "o/"},
       Action::kTile,
       "w/",
       "o/",
       {},
       false,
       nullptr,
       "7"},
      {{"tb", "w/", "o/", "--tile", "7", "x"},
       Action::kTile,
       "w/",
       "o/",
       {"x"},
       false,
       nullptr,
       "7"},
      // Every --tile counts, in the order given.
      {{"tb", "--tile", "7", "w/", "o/", "--tile", "8", "x", "--tile=6"},
       Action::kTile,
       "w/",
       "o/",
       {"x"},
       false,
       nullptr,
       "7 8 6"},
      // --tile names its bucket itself: a --from beside it has no use.
      {{"tb", "--from", "1", "--tile", "7", "w/", "o/"},
       Action::kTile,
       "w/",
       "o/",
       {"--from", "1"},
       false,
       nullptr,
       "7"},
      {{"tb", "w/", "o/", "--tile"}, Action::kUsage, "", "", {}},
      {{"tb", "--tile", "7", "w/"}, Action::kUsage, "", "", {}},
      // One run either lists or builds tiles; nothing is guessed.
      {{"tb", "--list", "--tile", "7", "w/", "o/"}, Action::kUsage, "", "", {}},
      // Values joined with "=".
      {{"tb", "--from=452528", "w/", "o/"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       false,
       "452528"},
      {{"tb", "w/", "o/", "--tile=7"},
       Action::kTile,
       "w/",
       "o/",
       {},
       false,
       nullptr,
       "7"},
      // An empty value is a value, refused later as no index.
      {{"tb", "--from=", "w/", "o/"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       false,
       ""},
      {{"tb", "--from=1", "w/", "o/", "--from=2"},
       Action::kSweep,
       "w/",
       "o/",
       {"--from=2"},
       false,
       "1"},
      {{"tb", "--list", "--from=x=y", "w/", "o/"},
       Action::kList,
       "w/",
       "o/",
       {},
       false,
       "x=y"},
      // After "--" nothing is an option: a work base may start with "--".
      {{"tb", "--", "--w/", "o/"}, Action::kSweep, "--w/", "o/", {}},
      {{"tb", "--tile", "7", "--", "--from", "o/", "--list", "--"},
       Action::kTile,
       "--from",
       "o/",
       {"--list", "--"},
       false,
       nullptr,
       "7"},
      {{"tb", "w/", "--", "o/", "--dry-run"},
       Action::kSweep,
       "w/",
       "o/",
       {"--dry-run"}},
      {{"tb", "--keep-going", "w/", "o/"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       true},
      {{"tb", "w/", "--keep-going", "o/"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       true},
      {{"tb", "w/", "o/", "--keep-going"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       true},
      {{"tb", "--keep-going", "--from", "5", "w/", "o/", "--keep-going"},
       Action::kSweep,
       "w/",
       "o/",
       {"--keep-going"},
       true,
       "5"},
      // It takes no value: the argument after it is still an operand.
      {{"tb", "--keep-going", "w/"}, Action::kUsage, "", "", {}},
      {{"tb", "--map", "m.svg", "w/", "o/"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       false,
       nullptr,
       nullptr,
       "m.svg"},
      {{"tb", "w/", "o/", "--map=m.svg", "--keep-going"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       true,
       nullptr,
       nullptr,
       "m.svg"},
      {{"tb", "w/", "--map", "m.svg", "o/", "--map", "n.svg"},
       Action::kSweep,
       "w/",
       "o/",
       {"--map", "n.svg"},
       false,
       nullptr,
       nullptr,
       "m.svg"},
      {{"tb", "--tile", "7", "w/", "o/", "--map", "m.svg"},
       Action::kTile,
       "w/",
       "o/",
       {},
       false,
       nullptr,
       "7",
       "m.svg"},
      {{"tb", "--map-log", "b.log", "--list", "w/", "o/", "--map", "m.svg"},
       Action::kList,
       "w/",
       "o/",
       {},
       false,
       nullptr,
       nullptr,
       "m.svg",
       "b.log"},
      {{"tb", "--map", "./--list", "w/", "o/"},
       Action::kSweep,
       "w/",
       "o/",
       {},
       false,
       nullptr,
       nullptr,
       "./--list"},
  };
  for (const Case& c : kCases) {
    // The size serves as argc and so counts the program's name: {"tb", "work/"} passes 2.
    const CommandLine command =
        parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    // A failed EXPECT_EQ does not end the test, so one row can fail several checks and the loop
    // still goes on. The rejoined arguments are printed with a failure to tell which row it was.
    std::string row;
    for (const char* arg : c.argv) row.append(arg).append(" ");
    EXPECT_EQ(command.action, c.action) << row;
    EXPECT_EQ(command.program, "tb") << row;
    EXPECT_EQ(command.workBase, c.workBase) << row;
    EXPECT_EQ(command.outputBase, c.outputBase) << row;
    EXPECT_EQ(command.extras, c.extras) << row;
    // An absent value becomes "(none)" on both sides, so no row can use that text as a real value:
    // it would match an option not given.
    EXPECT_EQ(command.from.value_or("(none)"), orNone(c.from)) << row;
    EXPECT_EQ(tilesText(command), orNone(c.tiles)) << row;
    EXPECT_EQ(command.keepGoing, c.keepGoing) << row;
    EXPECT_EQ(command.map.value_or("(none)"), orNone(c.map)) << row;
    EXPECT_EQ(command.mapLog.value_or("(none)"), orNone(c.mapLog)) << row;
  }
}

// Pins the exact wording of each problem, so rewording a message in the parser means changing its
// row here.
TEST(CommandLineTest, UsageErrorsNameTheProblem) {
  struct Case {
    std::vector<const char*> argv;
    // Empty where the only fault is too few arguments; the usage then has no message before it.
    const char* problem;
    // False needs a line that is short and nothing else. In {"tb", "work/", "--help"} the --help
    // is not first and so is an extra, which is enough to make it true.
    bool onStandardError;
  };
  // The row beginning with --a --b holds four faults: two unknown options, --list beside --tile,
  // and a --from without a value. Only --a is expected in the message, which fixes both the order
  // among unknown options and their rank over the rest. In the row with the escape byte, the
  // doubled backslash in the expected text stands for one printed backslash, so the byte appears
  // spelled out and never raw.
  const Case kCases[] = {
      // The plain sweep's own usage case, as it always was.
      {{"tb"}, "", false},
      {{"tb", "work/"}, "", false},
      // Too few arguments after an option: standard output is a listing's.
      {{"tb", "--list", "work/"}, "", true},
      {{"tb", "--from", "1", "work/"}, "", true},
      {{"tb", "--keep-going", "work/"}, "", true},
      {{"tb", "--", "work/"}, "", true},
      {{"tb", "work/", "--help"}, "", true},
      {{"tb", "--dry-run", "w/", "o/"}, "unknown option --dry-run", true},
      {{"tb", "w/", "o/", "--lsit"}, "unknown option --lsit", true},
      {{"tb", "--bogus"}, "unknown option --bogus", true},
      {{"tb", "---from", "1", "w/", "o/"}, "unknown option ---from", true},
      // A flag takes no value.
      {{"tb", "--list=1", "w/", "o/"}, "unknown option --list=1", true},
      {{"tb", "--From=1", "w/", "o/"}, "unknown option --From=1", true},
      // The first unknown one is named, and it outranks the other problems.
      {{"tb", "--a", "--b", "--list", "--tile", "1", "w/", "o/", "--from"},
       "unknown option --a",
       true},
      {{"tb", "--x\x1b[2J", "w/", "o/"}, "unknown option $'--x\\x1b[2J'", true},
      {{"tb", "w/", "o/", "--from"}, "--from needs an index after it", true},
      {{"tb", "w/", "o/", "--tile"}, "--tile needs an index after it", true},
      {{"tb", "--list", "--tile", "7", "w/", "o/"},
       "--list and --tile exclude each other",
       true},
      {{"tb", "w/", "o/", "--map"}, "--map needs a file name after it", true},
      {{"tb", "--list", "--map", "m", "w/", "o/", "--map-log"},
       "--map-log needs a file name after it",
       true},
      {{"tb", "--map-log", "l", "--map", "m", "w/", "o/"},
       "--map-log goes with --list and --map",
       true},
      {{"tb", "--list", "--map-log", "l", "w/", "o/"},
       "--map-log goes with --list and --map",
       true},
      // An option taken for the file would otherwise sweep, not list.
      {{"tb", "--map", "--list", "w/", "o/"},
       "--map needs a file name after it, not --list (a file of that name "
       "is ./--list)",
       true},
  };
  for (const Case& c : kCases) {
    const CommandLine command =
        parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    std::string row;
    for (const char* arg : c.argv) row.append(arg).append(" ");
    EXPECT_EQ(command.action, CommandLine::Action::kUsage) << row;
    EXPECT_EQ(command.problem, c.problem) << row;
    // Checked apart from the problem, since an empty problem occurs with either stream.
    EXPECT_EQ(command.usageOnStandardError, c.onStandardError) << row;
  }
}

// Guards both sides of the rule: a near miss of an option must be refused with a suggestion, while
// other words starting with a dash must still work as bases.
TEST(CommandLineTest, AnOptionSpelledWithOtherDashesIsRefusedNamingIt) {
  struct Case {
    std::vector<const char*> argv;
    const char* problem;  // nullptr: a sweep, the word one of its bases
  };
  // The common end of the messages, kept out of the rows; each row's problem stops right after the
  // suggested option's name.
  const std::string hint = ", with two plain hyphens?";
  // The message repeats the word as typed but suggests the bare name: -from=5 is shown whole,
  // followed by --from. By contrast -list=x stays a base, as --list takes no value. When adding
  // rows, mind that a hex escape swallows every hex digit after it: "tile" and "keep-going" can
  // follow the dash bytes directly, but a word starting with a to f, such as "from", needs the
  // literal split in two.
  const Case kCases[] = {
      {{"tb", "-tile", "452528", "w/", "o/"},
       "unknown option -tile: did you mean --tile"},
      {{"tb", "-list", "w/", "o/"},
       "unknown option -list: did you mean --list"},
      {{"tb", "w/", "o/", "-from=5"},
       "unknown option -from=5: did you mean --from"},
      {{"tb", "-help"}, "unknown option -help: did you mean --help"},
      // An en dash, and an em dash, as word processors turn "--" into.
      {{"tb", "\xe2\x80\x93tile", "452528", "w/", "o/"},
       "unknown option \xe2\x80\x93tile: did you mean --tile"},
      {{"tb", "\xe2\x80\x94keep-going", "w/", "o/"},
       "unknown option \xe2\x80\x94keep-going: did you mean --keep-going"},
      {{"tb", "\xe2\x80\x93-from", "5", "w/", "o/"},
       "unknown option \xe2\x80\x93-from: did you mean --from"},
      // Words that spell no option, or stand where no option is read, stay
      // bases.
      {{"tb", "-", "o/"}, nullptr},
      {{"tb", "-w/", "o/"}, nullptr},
      {{"tb", "-list=x", "o/"}, nullptr},
      {{"tb", "./-tile", "o/"}, nullptr},
      {{"tb", "--", "-tile", "o/"}, nullptr},
      {{"tb", "\xe2\x80\x93", "o/"}, nullptr},
  };
  for (const Case& c : kCases) {
    const CommandLine command =
        parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    std::string row;
    for (const char* arg : c.argv) row.append(arg).append(" ");
    // Has to come first and skip the rest, because adding a null pointer to the hint below is
    // undefined.
    if (c.problem == nullptr) {
      EXPECT_EQ(command.action, CommandLine::Action::kSweep) << row;
      // Shows that the word before it was taken as the work base: had it been dropped or read as
      // an option, o/ would have moved up to first place and the line would be one argument short.
      EXPECT_EQ(command.outputBase, "o/") << row;
      continue;
    }
    EXPECT_EQ(command.action, CommandLine::Action::kUsage) << row;
    // For -tile the two parts join to "unknown option -tile: did you mean --tile, with two plain
    // hyphens?".
    EXPECT_EQ(command.problem, c.problem + hint) << row;
    EXPECT_TRUE(command.usageOnStandardError) << row;
  }
}

TEST(CommandLineTest, HelpStartsWithTheUsageLine) {
  // Adjacent literals are joined, so the last two pieces form a single line of the usage. The text
  // has no closing line end, as usageText() gives none.
  const std::string usage =
      "Usage: ./tb <work_base> <output_base>\n"
      "   or: ./tb --from <index> <work_base> <output_base>\n"
      "   or: ./tb --keep-going [--from <index>] <work_base> <output_base>\n"
      "   or: ./tb --list [--from <index>] <work_base> <output_base>\n"
      "   or: ./tb [--keep-going] --tile <index> [--tile <index>]... "
      "<work_base> <output_base>";
  EXPECT_EQ(usageText("./tb"), usage);
  const std::string help = helpText("./tb");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: 0 on a match, npos otherwise. The added line end makes sure the usage's last line stops
  // there and does not run on into the help.
  EXPECT_EQ(help.rfind(usage + "\n", 0), 0U);
  EXPECT_NE(help.back(), '\n');
}

}  // namespace
}  // namespace terrain
