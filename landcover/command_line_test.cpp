/*
 * Checks parseLookupCommandLine against a table of argument lists. A row holds the arguments after
 * the program's name, then the action, raster, coordinate column names and problem line they
 * should give. The parse helper builds an argument vector from the row, and shownArgs turns the
 * same arguments into a label for failures. Rows share no state, so their order does not matter.
 */
#include "landcover/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terrain {
namespace {

using Action = LookupCommandLine::Action;

// Returns the command line of landcover_lookup with `args` after its name.
LookupCommandLine parse(const std::vector<const char*>& args) {
  // The vector ends without the null pointer that closes main's argv, so argc is the one bound on
  // reading it. It is gone when parse returns; LookupCommandLine keeps its texts in std::string,
  // so the result outlives it.
  std::vector<const char*> argv = {"landcover_lookup"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parseLookupCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Returns `args` as a failure names them: each after a space.
std::string shownArgs(const std::vector<const char*>& args) {
  std::string shown;
  // {"--csv", "r.bin"} becomes " --csv r.bin"; the row without arguments gets an empty label.
  for (const char* arg : args) shown.append(" ").append(arg);
  return shown;
}

// Each row is one parse: the form it reads, its fields, and for a refusal
// with a reason of its own the line that says it.
TEST(LookupCommandLineTest, ReadsEachFormOrSaysWhyNot) {
  // The column names are pointers so that nullptr can tell an option not given from one with a
  // name. file and problem are compared directly with a std::string, so they must not be null.
  struct Case {
    std::vector<const char*> args;  // after the program name
    Action action;
    const char* file;
    const char* longitudeColumn;  // nullptr: none given
    const char* latitudeColumn;
    const char* problem;  // "": none said
  };
  // A refused row expects an empty file and no column names even when valid ones come before the
  // error: with --csv r.bin and --lat-column given twice, neither r.bin nor N is kept. Without
  // options the number of arguments settles the form: one is a batch, three are one position, and
  // two or four ask for the usage with no problem line.
  const Case kCases[] = {
      {{}, Action::kUsage, "", nullptr, nullptr, ""},
      {{"r.bin"}, Action::kBatch, "r.bin", nullptr, nullptr, ""},
      {{"r.bin", "1", "2"},
       Action::kOnePosition,
       "r.bin",
       nullptr,
       nullptr,
       ""},
      {{"r.bin", "1"}, Action::kUsage, "", nullptr, nullptr, ""},
      {{"r.bin", "1", "2", "3"}, Action::kUsage, "", nullptr, nullptr, ""},
      {{"--help"}, Action::kHelp, "", nullptr, nullptr, ""},
      {{"--version"}, Action::kVersion, "", nullptr, nullptr, ""},
      {{"--help", "--version"}, Action::kUsage, "", nullptr, nullptr, ""},
      // A raster named like an option is reached through a path.
      {{"./--csv"}, Action::kBatch, "./--csv", nullptr, nullptr, ""},
      {{"--help", "1", "2"},
       Action::kOnePosition,
       "--help",
       nullptr,
       nullptr,
       ""},
      {{"--csv", "r.bin"}, Action::kCsv, "r.bin", nullptr, nullptr, ""},
      {{"--csv", "r.bin", "--lon-column", "E", "--lat-column", "N"},
       Action::kCsv,
       "r.bin",
       "E",
       "N",
       ""},
      {{"--lat-column", "N", "--csv", "r.bin"},
       Action::kCsv,
       "r.bin",
       nullptr,
       "N",
       ""},
      {{"--csv"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: --csv needs a value\n"},
      {{"--csv", "r.bin", "--lon-column"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: --lon-column needs a value\n"},
      {{"--csv", "r.bin", "--lat-column", "N", "--lat-column", "S"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: --lat-column given twice\n"},
      {{"--csv", "r.bin", "--csv", "s.bin"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: --csv given twice\n"},
      {{"--csv", "r.bin", "a.csv", "b.csv"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: a second points file, b.csv: one is read\n"},
      {{"--csv", "r.bin", "extra", "x"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: a second points file, x: one is read\n"},
      {{"--csv", "r.bin", "--sep", ";"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: unknown option --sep\n"},
      {{"--lon-column", "E"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: no raster: give it as --csv <filename>\n"},
      {{"--lon-column", "E", "points.csv"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: no raster: give it as --csv <filename>\n"},
      // Options first: --csv would take one for the raster.
      {{"--csv", "--delimiter", ";", "p.csv", "r.bin"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: --csv is followed by --delimiter, an option: the "
       "raster's file name comes right after --csv, as --csv <filename>\n"},
      {{"--csv", "--lon-column", "E", "r.bin"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: --csv is followed by --lon-column, an option: the "
       "raster's file name comes right after --csv, as --csv <filename>\n"},
      {{"--csv", "r.bin", "1", "2"},
       Action::kUsage,
       "",
       nullptr,
       nullptr,
       "landcover_lookup: a second points file, 2: one is read\n"},
  };
  for (const Case& c : kCases) {
    const std::string shown = shownArgs(c.args);
    const LookupCommandLine command = parse(c.args);
    EXPECT_EQ(command.action, c.action) << shown;
    EXPECT_EQ(command.program, "landcover_lookup") << shown;
    EXPECT_EQ(command.file, c.file) << shown;
    // Both sides turn an absent name into the same text, since a null pointer cannot be compared
    // as a string. A row must not use "(none)" as a real column name, which would pass as absent.
    EXPECT_EQ(command.longitudeColumn.value_or("(none)"),
              c.longitudeColumn != nullptr ? c.longitudeColumn : "(none)")
        << shown;
    EXPECT_EQ(command.latitudeColumn.value_or("(none)"),
              c.latitudeColumn != nullptr ? c.latitudeColumn : "(none)")
        << shown;
    // The whole line is compared, program name and line end included, so new wording in the parser
    // needs the same change in the rows.
    EXPECT_EQ(command.problem, c.problem) << shown;
  }
}

}  // namespace
}  // namespace terrain
