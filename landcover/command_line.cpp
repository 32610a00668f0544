#include "landcover/command_line.hpp"

#include <utility>

#include "arguments/argument_scan.hpp"
#include "terrain/version.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kDelimiterOption = "--delimiter";
// Bytes that cannot separate fields: they quote them or end records.
constexpr std::string_view kNoDelimiters = "\"\r\n";
constexpr std::string_view kBadDelimiter =
    "%s: --delimiter %s: not one character (use tab for a TAB)\n";
constexpr std::string_view kNoDelimiter =
    "%s: --delimiter %s: a quote, CR or LF cannot separate fields\n";
constexpr std::string_view kUnknownOption = "%s: unknown option %s\n";
constexpr std::string_view kSecondPointsFile =
    "%s: a second points file, %s: one is read\n";
constexpr std::string_view kGivenTwice = "%s: %s given twice\n";
constexpr std::string_view kNeedsValue = "%s: %s needs a value\n";
constexpr std::string_view kNoRaster =
    "%s: no raster: give it as %s <filename>\n";
constexpr std::string_view kOptionForRaster =
    "%s: --csv is followed by %s, an option: the raster's file name comes "
    "right after --csv, as --csv <filename>\n";
// The counts include argv[0]. This one equals kBatchArguments, so the parser must try the help and
// version words before it takes a lone word for a raster name.
constexpr int kOptionArguments = 2;       // the program name and the option
constexpr int kBatchArguments = 2;        // the program name and the raster
constexpr int kOnePositionArguments = 4;  // and the longitude and latitude

// The first line is the one scripts know; each later form has a line of its
// own under it.
constexpr std::string_view kUsageLines =
    R"(Usage: %s <filename> <lon> <lat>
   or: %s <filename>   (positions "<lon> <lat>", one a line, on standard input)
   or: %s --csv <filename> [<points.csv>|-] [--lon-column <name>] [--lat-column <name>] [--delimiter <char>|tab]
   or: %s --help | --version
)";

// The literal starts with a line end, which leaves a blank line after the usage lines. It holds
// real TAB characters in the sample output line, so an editor that turns tabs into spaces would
// change the printed help. A closing parenthesis directly followed by a double quote would end it
// early.
constexpr std::string_view kHelpBody = R"(
Prints the land cover class found at a longitude and latitude (decimal
degrees, east and north positive) in a global land cover raster of
30-arc-second cells: a headerless file of 43200 x 21600 bytes, one class
code a cell, stored row after row from the north-west corner (-180, 90).
A position on a cell edge belongs to the cell east and south of it.

With a position, prints four lines:
  File: <filename>
  Longitude: <lon>
  Latitude: <lat>
  Value is <code> "<name>"

With only a file name, reads positions from standard input, one a line: a
longitude and a latitude separated by blanks or tabs, or by one comma with
optional blanks or tabs around it. A CR before the line end is ignored and
blank lines are skipped. Prints one line per position, tab-separated:
  <lon>	<lat>	<code>	<name>
and everything answered so far before it waits for more input. A line that
is not a position is reported on standard error as
  line <n>: <reason>: <text>
and the run goes on; a count of such lines ends it.

With --csv, reads CSV records from <points.csv> (standard input without it,
or with -) and writes each back as it came, with the code and the name in
two columns, landcover_code and landcover_name: added at the end, or filled
in place where the header has them. The separator is the one of , ; TAB |
that splits the header into the most fields, or --delimiter's (tab for a
TAB); LF, CR LF and lone CRs end records of any length. The longitude is
the first column named lon, lng, long or longitude, else x; the latitude
the first named lat or latitude, else y (trimmed, in any case), then
Darwin Core's decimalLongitude and decimalLatitude, then a name whose words
hold one coordinate word (longitude_deg, LON_DD, gps_lat);
--lon-column and --lat-column name others. Without them, a wkt or geometry
column of POINT (lon lat) gives the position. With ; or TAB, a decimal
comma reads as a point. A record with empty or NA, N/A, NaN, null or None
coordinates gets empty class fields and is counted at the end; one without
numbers there gets them too, and a line on standard error.

A position off the globe gives the code -1 and the name "Unknown", and a
warning on standard error, which asks whether the longitude and latitude
were swapped when swapped they would lie on the globe. Control characters
in a text a message repeats are shown in the $'...' form.

The raster must be 933,120,000 bytes long. The batch and CSV forms refuse
any other size before reading input, with one line on standard error that
names a GeoTIFF, a GDAL VRT, an ENVI header or a compressed file for what it
is and says how to get the raw raster, and text such as a CSV for what it is
and where the raster's name goes; given one position, such a file gets
a warning (and that line) and is read as the grid within its length. The
batch and CSV forms report a raster that cannot be opened on standard error
alone; the one-position form prints "Failed to open <filename>" after the
echo lines.

Exit status:
  0  every position was looked up, including those off the globe, or the
     help or the version was printed
  1  a usage error, a rejected coordinate, line or record, a CSV header
     without the columns or no header at all, a points file that cannot be
     opened, a raster that cannot be opened, positioned or read (or, in the
     batch and CSV forms, is not of the grid's size), input that cannot be
     read or standard output that cannot be written
)";

// Returns the command line that asks for the usage lines of `program`.
LookupCommandLine usage(const std::string& program) {
  LookupCommandLine command;
  command.program = program;
  return command;
}

// Returns the command line that asks for the usage lines of `program`,
// after the line `pattern` makes of the program's name and `word`.
LookupCommandLine refusal(const std::string& program, std::string_view pattern,
                          std::string_view word) {
  // Starts from a fresh command, so columns or other values parsed before the refusal are dropped.
  LookupCommandLine command = usage(program);
  command.problem = fill(pattern, {kLookupProgramName, shellWord(word)});
  return command;
}

// Returns whether `word` is one of the CSV form's options.
bool isCsvOption(std::string_view word) {
  return word == kCsvOption || word == kLongitudeColumnOption ||
         word == kLatitudeColumnOption || word == kDelimiterOption;
}

// Returns the command line of the CSV form, `argv` from its first option
// on: its options, each taking a value, and one word that is no option, the
// points file. An option given twice, or a second such word, asks for the
// usage lines, with the reason, rather than making a silent choice between
// them.
LookupCommandLine parseCsvCommandLine(LookupCommandLine command, int argc,
                                      const char* const* argv) {
  using Kind = OptionSpec::Kind;
  constexpr std::size_t kPointsFiles = 1;
  // The form has never read "=<value>" or "--", refuses every word but "-",
  // standard input's name, that starts with a hyphen and is no option, and
  // names the first problem alone.
  const ScanRules rules = strictScanRules();
  const ScannedArguments scanned =
      scanArguments(argc, argv,
                    {{kCsvOption, Kind::kValue},
                     {kLongitudeColumnOption, Kind::kValue},
                     {kLatitudeColumnOption, Kind::kValue},
                     {kDelimiterOption, Kind::kValue}},
                    kPointsFiles, rules);
  const std::optional<std::string> file = scanned.option(kCsvOption);
  // Options put first, before the files, make --csv take one of them for
  // the raster, and the files then read as one too many.
  if (file && isCsvOption(*file)) {
    return refusal(command.program, kOptionForRaster, *file);
  }
  if (scanned.unknown) {
    return refusal(command.program, kUnknownOption, *scanned.unknown);
  }
  if (scanned.repeated) {
    return refusal(command.program, kGivenTwice, *scanned.repeated);
  }
  if (scanned.surplus) {
    return refusal(command.program, kSecondPointsFile, *scanned.surplus);
  }
  if (scanned.missingValue) {
    return refusal(command.program, kNeedsValue, *scanned.missingValue);
  }
  if (!file) return refusal(command.program, kNoRaster, kCsvOption);
  if (std::optional<std::string> delimiter = scanned.option(kDelimiterOption)) {
    if (*delimiter == kTabWord) *delimiter = "\t";
    const bool oneByte = delimiter->size() == 1;
    if (!oneByte ||
        kNoDelimiters.find(delimiter->front()) != std::string_view::npos) {
      return refusal(command.program, oneByte ? kNoDelimiter : kBadDelimiter,
                     *delimiter);
    }
    command.delimiter = delimiter->front();
  }
  command.action = LookupCommandLine::Action::kCsv;
  command.file = *file;
  command.longitudeColumn = scanned.option(kLongitudeColumnOption);
  command.latitudeColumn = scanned.option(kLatitudeColumnOption);
  if (!scanned.operands.empty()) command.points = scanned.operands.front();
  return command;
}

// Returns the form `argv` asks for, without its words.
LookupCommandLine parseForm(int argc, const char* const* argv) {
  LookupCommandLine command;
  command.program = argc > 0 && argv[0] != nullptr
                        ? std::string(argv[0])
                        : std::string(kLookupProgramName);
  if (argc < kOptionArguments) return command;
  const std::string_view first = argv[1];
  if (isCsvOption(first)) {
    return parseCsvCommandLine(std::move(command), argc, argv);
  }
  if (argc == kOptionArguments && first == kHelpOption) {
    command.action = LookupCommandLine::Action::kHelp;
  } else if (argc == kOptionArguments && first == kVersionOption) {
    command.action = LookupCommandLine::Action::kVersion;
  } else if (argc == kBatchArguments) {
    command.action = LookupCommandLine::Action::kBatch;
    command.file = argv[1];
  } else if (argc == kOnePositionArguments) {
    command.action = LookupCommandLine::Action::kOnePosition;
    command.file = argv[1];
    command.longitude = argv[2];
    command.latitude = argv[3];
  }
  return command;
}

}  // namespace

LookupCommandLine parseLookupCommandLine(int argc, const char* const* argv) {
  LookupCommandLine command = parseForm(argc, argv);
  command.words = argumentWords(argc, argv);
  return command;
}

std::string lookupUsageText(std::string_view program) {
  // One name for each of the four forms; a form added to kUsageLines needs another here.
  return fill(kUsageLines, {program, program, program, program});
}

std::string lookupHelpText(std::string_view program) {
  // The body is appended after the filling, so a percent sign in it would print as it stands.
  return lookupUsageText(program).append(kHelpBody);
}

std::string lookupVersionText() {
  // Uses the fixed name rather than argv[0], so the line is the same however the program was
  // called.
  std::string text(kLookupProgramName);
  text += ' ';
  text += kVersion;
  text += '\n';
  return text;
}

}  // namespace terrain
