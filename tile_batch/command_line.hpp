#ifndef TERRAIN_TILE_BATCH_COMMAND_LINE_HPP_
#define TERRAIN_TILE_BATCH_COMMAND_LINE_HPP_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// What the command line asks for.
struct CommandLine {
  enum class Action {
    kUsage,    // a usage error: print `problem` and the usage, fail
    kHelp,     // --help first: print the help, succeed
    kVersion,  // --version first: print the version, succeed
    kSweep,    // sweep with workBase and outputBase, from `from` if set
    kList,     // list the tiles a sweep from `from` (if set) would build
    kTile,     // build the tiles of `tiles`, in order, as a sweep would
  };
  Action action = Action::kUsage;
  // The name the program was invoked under, for the usage line.
  std::string program;
  // For kUsage: what is wrong, such as "unknown option --dry-run", for the
  // console to name the program before it; empty when there are just too
  // few arguments.
  std::string problem;
  // For kUsage: the usage goes to standard error. False only when the
  // arguments are too few and hold no option, no "--" and nothing extra.
  bool usageOnStandardError = false;
  std::string workBase;
  std::string outputBase;
  // The text after --from: the index of the bucket to start at, unchecked.
  std::optional<std::string> from;
  // The texts after each --tile, in order: the indices of the tiles to
  // build, unchecked.
  std::vector<std::string> tiles;
  // --keep-going was given: a tile that fails to build does not end the run.
  bool keepGoing = false;
  // The file after --map, to draw the run's tiles in; not checked here.
  std::optional<std::string> map;
  // The GNU parallel job log after --map-log, to colour a listing's map by.
  std::optional<std::string> mapLog;
  // The arguments of a sweep that it does not use, in order, to be warned
  // about and otherwise ignored.
  std::vector<std::string> extras;
};

// The options that name a bucket, as the messages about them show them.
inline constexpr std::string_view kFromOption = "--from";
inline constexpr std::string_view kTileOption = "--tile";
// The option that lets a sweep go on past a tile that failed to build.
inline constexpr std::string_view kKeepGoingOption = "--keep-going";
// The options that draw a map of the run, and colour a listing's map by a
// job log.
inline constexpr std::string_view kMapOption = "--map";
inline constexpr std::string_view kMapLogOption = "--map-log";

// Reads the argument vector. --help or --version as the first argument asks
// for the help or the version, whatever follows; anywhere else it is extra.
// Otherwise "--from <index>", "--keep-going", "--list", "--tile <index>"
// (as often as it is given), "--map <file>" and "--map-log <file>" are
// recognised wherever they stand, and with "=<value>" too, and the first two
// other arguments are <work_base> and <output_base>; after "--" every
// argument is one of these. Every further argument, a second appearance of
// an option among them but --tile, is extra, and so is --from with its index
// beside --tile, which names its bucket itself. Asks for the usage, with the
// problem named, for an argument before "--" that starts with "--" and is no
// option, an option last without its value, --list with --tile, or
// --map-log without both --list and --map; and for fewer than two arguments
// besides the options.
CommandLine parseCommandLine(int argc, const char* const* argv);

// Returns the argument vector that runs the program of `command` again with
// `options` in place of its own, then its two bases, with "--" before them
// when either would be taken for an option.
std::vector<std::string> rerunArguments(const CommandLine& command,
                                        std::vector<std::string> options);

// Returns the usage text: the line "Usage: <program> <work_base>
// <output_base>", then one "   or: <program> ..." line for each of the
// --from, --list and --tile forms, separated by line ends; the last line has
// none. A program name holding a control character is shown in the $'...'
// form of displayWord().
std::string usageText(std::string_view program);

// Returns the text of --help: the usage text, then what the arguments, the
// builder and the exit statuses are; lines are separated by line ends, and the
// last has none.
std::string helpText(std::string_view program);

// Returns "tile_batch <version>", the version being the project's.
std::string versionText();

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_COMMAND_LINE_HPP_
