#ifndef TERRAIN_LANDCOVER_COMMAND_LINE_HPP_
#define TERRAIN_LANDCOVER_COMMAND_LINE_HPP_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// What the command line asks for.
struct LookupCommandLine {
  enum class Action {
    kUsage,        // any other argument list: print the usage lines, fail
    kHelp,         // --help alone: print the help, succeed
    kVersion,      // --version alone: print the version, succeed
    kOnePosition,  // look up longitude, latitude in file
    kBatch,        // look up the positions of standard input in file
    kCsv,          // add the class to the CSV records of standard input
  };
  Action action = Action::kUsage;
  // The name the program was invoked under, for the usage lines.
  std::string program;
  // The raster file's path.
  std::string file;
  // The coordinate texts of the one-position form, unchecked.
  std::string longitude;
  std::string latitude;
  // The header names given with --lon-column and --lat-column in the CSV
  // form; nothing to find the column by its usual names.
  std::optional<std::string> longitudeColumn;
  std::optional<std::string> latitudeColumn;
  // The separator given with --delimiter in the CSV form; nothing to find it
  // from the header.
  std::optional<char> delimiter;
  // The CSV form's points file; "-", or none given, for standard input.
  std::string points = "-";
  // For a usage error with a reason of its own, the line that says it,
  // ended by a line end; empty otherwise.
  std::string problem;
  // The argument vector as read, the program's name first, so that a hint
  // after a failed run can show the command put right.
  std::vector<std::string> words;
};

// The name the program gives itself in its messages and its version.
inline constexpr std::string_view kLookupProgramName = "landcover_lookup";

// The points file name that stands for standard input.
inline constexpr std::string_view kStandardInputName = "-";

// The option that asks for the CSV form, before the raster's name.
inline constexpr std::string_view kCsvOption = "--csv";

// The CSV form's options that name the coordinate columns.
inline constexpr std::string_view kLongitudeColumnOption = "--lon-column";
inline constexpr std::string_view kLatitudeColumnOption = "--lat-column";

// The word --delimiter takes for a TAB, and messages name it by.
inline constexpr std::string_view kTabWord = "tab";

// Reads the argument vector: `landcover_lookup --help` and
// `landcover_lookup --version` (each as the only argument);
// `landcover_lookup --csv <filename> [<points.csv>]` with `--lon-column
// <name>`, `--lat-column <name>` and `--delimiter <char>` (a single byte, or
// `tab`), each at most once, in any order, when the first argument is one of
// these four options; otherwise `landcover_lookup <filename>` or
// `landcover_lookup <filename> <lon> <lat>`. Anything else asks for the
// usage lines; a CSV form's command line that cannot be read (an unknown
// option, one given twice or without its value, a second points file, no
// raster, a --delimiter that is no single byte or is a quote, CR or LF) with
// its problem. Keeps every word in `words`, whatever the form.
LookupCommandLine parseLookupCommandLine(int argc, const char* const* argv);

// Returns the usage lines, each ended by a line end: "Usage: <program>
// <filename> <lon> <lat>", then one "   or: " line for each other form.
std::string lookupUsageText(std::string_view program);

// Returns the text of --help: the usage lines, then what each form reads and
// prints, the warnings and the exit statuses; each line ended by a line end.
std::string lookupHelpText(std::string_view program);

// Returns "landcover_lookup <version>" and a line end, the version being the
// project's.
std::string lookupVersionText();

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_COMMAND_LINE_HPP_
