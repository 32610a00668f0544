/*
 * Turns the argument vector into a CommandLine, and makes the texts and the rerun command that go
 * with it. The parse settles a leading --help or --version first, then has scanArguments sort the
 * words and refuses what is wrong in a fixed order, returning at the first problem. Only a command
 * line that passes every check gets an action for a run, its operands and its options; a refused
 * one keeps the action it was constructed with. Nothing here prints or ends the process: results
 * go back to the caller as values.
 */
#include "tile_batch/command_line.hpp"

#include <iterator>
#include <utility>

#include "arguments/argument_scan.hpp"
#include "terrain/version.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// Stands in for a missing argv[0] and heads the version line; the usage and the rerun command use
// the name the program was started by.
constexpr std::string_view kProgramName = "tile_batch";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kListOption = "--list";
constexpr std::size_t kSweepOperands = 2;  // <work_base> <output_base>

// A raw string: line breaks and quotes are printed as they stand, and a closing parenthesis
// followed by a double quote would end it early. The options, the sweep's figures and the exit
// statuses are repeated here by hand, so a change to any of them needs a change here.
constexpr std::string_view kHelpBody =
    R"(Builds the terrain tiles of the northern tile grid in bulk. Sweeps the
67994 buckets from latitude 68.75 north to the pole and, for every bucket
whose elevation file <work_base>DEM-3/<base path>/<index>.arr (or .arr.gz)
exists, runs the builder; stops at the first tile that fails to build,
unless --keep-going.

Arguments:
  <work_base>    prefix of the elevation file names, joined with no
                 separator added: end it with "/"
  <output_base>  the builder's output directory, passed on unchanged
  --from <index> start at the bucket of this index, as a failed run's
                 summary names it, instead of the first bucket
  --keep-going   go on past a tile that fails to build; the summary names
                 the failed tiles, and the exit status is 255 if any
  --list         build nothing: print the index of every tile the sweep
                 would build, one a line, in sweep order, then name on
                 standard error any tiles with data in the buckets north
                 of 68.75 that the sweep never visits
  --tile <index> build only the tile of this index, any bucket of the
                 grid, as the sweep would, with ./construct and ./result
                 of the current directory; given again, the tiles in the
                 order given; with --list, these spread the builds over
                 many cores or machines (GNU parallel, a Slurm job array)
  --map <file.svg>
                 draw the run's tiles with data, from 68.75 to the pole,
                 in an SVG map coloured by what became of each (built,
                 failed, interrupted, not reached, listed), rewritten
                 every few seconds as builds end and at the end
  --map-log <joblog>
                 with --list --map: colour the listed tiles by their last
                 builds in a GNU parallel job log
  --help         first: print this help and exit, whatever follows
  --version      first: print the version and exit, whatever follows
--from, --keep-going, --list, --tile, --map and --map-log may stand
anywhere, and --from=<index> and the like work too. Any other word starting
with -- is refused as an unknown option, and so is an option spelled with
one hyphen or an en or em dash (-tile); a directory of such a name is
./--name, or follows --, after which no argument is an option. Further
arguments are named on standard error and ignored.

The builder is ./construct in the current directory, started directly as
./construct <work_base> <output_base> <index> with its standard output and
standard error in a new report file ./result for each build; a tile is
built when its report holds the line "[Finished successfully]". The trace
and the reports go to standard output. A warning, the closing summary
and, on a terminal, a progress line counting the tiles with the time left
go to standard error; elsewhere (a log) a line as each build ends, with
its time, does.

Exit status:
  0    the sweep ran to its end
  255  the usage (an unknown option, too few arguments, an option last
       without its index, --list with --tile), an index that names no
       bucket of the sweep (of the grid for --tile), a tile that failed to
       build or could not be checked, a --tile without elevation data, or
       standard output that could not be written
A signal that ends a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
SIGALRM, ...) reaches a running builder once, whoever it was sent to, and
the run ends by it, with its summary, once the builder has ended; SIGINT,
SIGTERM or SIGHUP between builds ends the run at the next bucket. Stop a
run started in the background of a script with SIGTERM: such a run
ignores SIGINT. The summary of a failed or stopped run says why, and
gives the commands that finish the job: the one that rebuilds the failed
tiles and the one that resumes the rest.)";

// Returns what is wrong with the --map and --map-log options of `scanned`,
// a listing's when `list`, or "" when nothing is.
std::string mapProblem(const ScannedArguments& scanned, bool list) {
  // "--map --list w/ o/" would sweep and build, drawing into "--list".
  for (const std::string_view name : {kMapOption, kMapLogOption}) {
    // The names are tried in order, so when both options have a bad value only --map is reported.
    // For the example above, file is "--list" and the message suggests ./--list.
    const std::optional<std::string> file = scanned.option(name);
    if (file && takenForOption(*file)) {
      return std::string(name) + " needs a file name after it, not " +
             displayWord(*file) + " (a file of that name is ./" +
             displayWord(*file) + ")";
    }
  }
  // A job log colours the tiles a listing finds; a sweep's own map shows
  // its own builds.
  if (scanned.option(kMapLogOption) && (!list || !scanned.option(kMapOption))) {
    // Reached when --map-log stands alone, with only --list or with only --map; --map without a
    // job log passes.
    return "--map-log goes with --list and --map";
  }
  return "";
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  using Kind = OptionSpec::Kind;
  CommandLine command;
  // A process can be started with an empty argument vector; argc is then 0 and argv[0] is null,
  // and a std::string must not be built from null.
  command.program = argc > 0 && argv[0] != nullptr ? std::string(argv[0])
                                                   : std::string(kProgramName);
  // Tested before the scan, so that help is given even when a later word would be refused. The
  // constant is a string_view, so this compares the text and not the pointers.
  if (argc > 1 && argv[1] == kHelpOption) {
    command.action = CommandLine::Action::kHelp;
    return command;
  }
  if (argc > 1 && argv[1] == kVersionOption) {
    command.action = CommandLine::Action::kVersion;
    return command;
  }
  // A leading --help or --version has already returned, so their two entries matter only for one
  // that stands further on.
  ScannedArguments scanned =
      scanArguments(argc, argv,
                    {{kFromOption, Kind::kValue},
                     {kKeepGoingOption, Kind::kFlag},
                     {kListOption, Kind::kFlag},
                     {kTileOption, Kind::kRepeatedValue},
                     {kMapOption, Kind::kValue},
                     {kMapLogOption, Kind::kValue},
                     {kHelpOption, Kind::kElsewhereExtra},
                     {kVersionOption, Kind::kElsewhereExtra}},
                    kSweepOperands);
  const bool list = scanned.option(kListOption).has_value();
  const bool tile = scanned.option(kTileOption).has_value();
  // Only the plain sweep's own usage case keeps its usage on standard
  // output; after any option, a listing's standard output holds indices
  // alone.
  command.usageOnStandardError =
      !scanned.options.empty() || !scanned.extras.empty() ||
      scanned.endOfOptions || scanned.unknown || scanned.missingValue;
  // A mistyped option would otherwise become the work base and sweep an
  // empty tree without a word.
  if (scanned.unknown) {
    command.problem = "unknown option " + displayWord(*scanned.unknown);
    // For -tile, with --tile as the option meant, the problem reads "unknown option -tile: did you
    // mean --tile, with two plain hyphens?".
    if (scanned.meant) {
      command.problem += ": did you mean " + std::string(*scanned.meant) +
                         ", with two plain hyphens?";
    }
    return command;
  }
  if (scanned.missingValue) {
    // Whatever is not one of the two file options is said to need an index, which fits --from and
    // --tile; a new option with another kind of value needs its own wording here.
    const bool file = *scanned.missingValue == kMapOption ||
                      *scanned.missingValue == kMapLogOption;
    command.problem = std::string(*scanned.missingValue) + " needs " +
                      (file ? "a file name" : "an index") + " after it";
    return command;
  }
  // Listing and building one tile exclude each other: neither is guessed.
  if (list && tile) {
    command.problem = "--list and --tile exclude each other";
    return command;
  }
  if (std::string problem = mapProblem(scanned, list); !problem.empty()) {
    command.problem = std::move(problem);
    return command;
  }
  // Too few operands is the one refusal that leaves problem empty. The check also makes the
  // indexing of operands 0 and 1 below valid.
  if (scanned.operands.size() < kSweepOperands) return command;
  // The order of these tests decides nothing, since --list together with --tile was refused above.
  command.action = list   ? CommandLine::Action::kList
                   : tile ? CommandLine::Action::kTile
                          : CommandLine::Action::kSweep;
  // The operands and extras are moved out, so scanned must not be read for them after this.
  command.workBase = std::move(scanned.operands[0]);
  command.outputBase = std::move(scanned.operands[1]);
  command.from = scanned.option(kFromOption);
  command.tiles = scanned.values(kTileOption);
  command.keepGoing = scanned.option(kKeepGoingOption).has_value();
  command.map = scanned.option(kMapOption);
  command.mapLog = scanned.option(kMapLogOption);
  command.extras = std::move(scanned.extras);
  // A start index means nothing when the tiles are named, so it joins the extra arguments instead
  // of being refused. "--tile 5 --from 7 w/ o/" leaves tiles holding 5, from empty, and "--from"
  // and "7" at the end of extras. The value is copied before the reset that destroys it, and the
  // extras scanned earlier must already be in place, or their assignment would overwrite these
  // two.
  if (!command.tiles.empty() && command.from) {
    command.extras.emplace_back(kFromOption);
    command.extras.push_back(*command.from);
    command.from.reset();
  }
  return command;
}

std::string usageText(std::string_view program) {
  constexpr std::string_view kTileForm =
      "[--keep-going] --tile <index> [--tile <index>]... <work_base> "
      "<output_base>";
  // Each form on a line of its own; the first is the one scripts know.
  constexpr std::string_view kForms[] = {
      "<work_base> <output_base>",
      "--from <index> <work_base> <output_base>",
      "--keep-going [--from <index>] <work_base> <output_base>",
      "--list [--from <index>] <work_base> <output_base>",
      kTileForm,
  };
  // The name comes from whoever started the program: a line end or a
  // terminal escape in it is shown, never written.
  const std::string name = displayWord(program);
  std::string text;
  for (const std::string_view form : kForms) {
    // The text is empty only for the first form. Both prefixes are seven columns wide, so the
    // program names line up, and the last form gets no line end.
    text += text.empty() ? "Usage: " : "\n   or: ";
    text += name;
    text += ' ';
    text += form;
  }
  return text;
}

// The usage ends without a line end, so one is added here to keep the help body from running on
// after the last form.
std::string helpText(std::string_view program) {
  std::string text = usageText(program);
  text += '\n';
  text += kHelpBody;
  return text;
}

// Builds the words of a command that runs on the same two bases with other options. The options
// come before any "--", because after it they would be read as operands: "--from" and "12" with
// the bases "--work/" and "out/" give "tile_batch --from 12 -- --work/ out/". The words are
// returned unquoted, one to an element.
std::vector<std::string> rerunArguments(const CommandLine& command,
                                        std::vector<std::string> options) {
  std::vector<std::string> args = {command.program};
  // The vector was taken by value, so its strings can be moved out without touching the caller's.
  args.insert(args.end(), std::make_move_iterator(options.begin()),
              std::make_move_iterator(options.end()));
  // A base such as "--work/" reached the run only after "--", and would
  // be refused as an unknown option without it.
  if (takenForOption(command.workBase) || takenForOption(command.outputBase)) {
    args.emplace_back(kEndOfOptions);
  }
  args.push_back(command.workBase);
  args.push_back(command.outputBase);
  return args;
}

// Uses the fixed name, so the line is the same whatever name the program was started by; it has no
// line end.
std::string versionText() {
  std::string text(kProgramName);
  text += ' ';
  text += kVersion;
  return text;
}

}  // namespace terrain
