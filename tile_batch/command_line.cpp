#include "tile_batch/command_line.hpp"

#include "terrain/version.hpp"

namespace terrain {
namespace {

constexpr std::string_view kProgramName = "tile_batch";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kListOption = "--list";
constexpr std::string_view kUsagePrefix = "Usage: ";
constexpr std::string_view kUsageArguments = " <work_base> <output_base>";
// The further forms, each on a line of its own under the usage line, so
// that the first line stays the one scripts know.
constexpr std::string_view kUsageOr = "   or: ";
constexpr std::string_view kFurtherUsageArguments[] = {
    " --from <index> <work_base> <output_base>",
    " --list [--from <index>] <work_base> <output_base>",
    " --tile <index> <work_base> <output_base>",
};
constexpr int kSweepArguments = 2;   // the two bases
constexpr int kIndexArguments = 4;   // an option, its index and the bases
constexpr int kOptionArguments = 2;  // the program name and one option

constexpr std::string_view kHelpBody =
    R"(Builds the terrain tiles of the northern tile grid in bulk. Sweeps the
67994 buckets from latitude 68.75 north to the pole and, for every bucket
whose elevation file <work_base>DEM-3/<base path>/<index>.arr (or .arr.gz)
exists, runs the builder; stops at the first tile that fails to build.

Arguments:
  <work_base>    prefix of the elevation file names, joined with no
                 separator added: end it with "/"
  <output_base>  the builder's output directory, passed on unchanged
  --from <index> start at the bucket of this index, as a failed run's
                 summary names it, instead of the first bucket
  --list         build nothing: print the index of every tile the sweep
                 would build, one a line, in sweep order
  --tile <index> build only the tile of this index, as the sweep would,
                 with ./construct and ./result of the current directory;
                 with --list, these spread the builds over many cores or
                 machines (GNU parallel, a Slurm job array)
  --help         print this help and exit
  --version      print the version and exit

The builder is ./construct in the current directory, started directly as
./construct <work_base> <output_base> <index> with its standard output and
standard error in a new report file ./result for each build; a tile is
built when its report holds the line "[Finished successfully]". The trace
and the reports go to standard output; a warning, the closing summary and,
on a terminal, a progress line go to standard error.

Exit status:
  0    the sweep ran to its end
  255  too few arguments, an index that names no bucket of the sweep, a
       tile that failed to build or could not be checked, a --tile without
       elevation data, or standard output that could not be written
A run stopped by SIGINT, SIGTERM or SIGHUP ends by that signal, once its
builder has ended.)";

}  // namespace

namespace {

// Reads `[--from <index>] <work_base> <output_base>` from the arguments
// `first` onwards into `command` and sets `action` when they are there.
void parseSweep(int argc, const char* const* argv, int first,
                CommandLine::Action action, CommandLine& command) {
  if (first < argc && argv[first] == kFromOption) {
    if (argc - first < kIndexArguments) return;
    command.from = argv[first + 1];
    first += 2;
  }
  if (argc - first < kSweepArguments) return;
  command.action = action;
  command.workBase = argv[first];
  command.outputBase = argv[first + 1];
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine command;
  command.program = argc > 0 && argv[0] != nullptr ? std::string(argv[0])
                                                   : std::string(kProgramName);
  if (argc == kOptionArguments && argv[1] == kHelpOption) {
    command.action = CommandLine::Action::kHelp;
  } else if (argc == kOptionArguments && argv[1] == kVersionOption) {
    command.action = CommandLine::Action::kVersion;
  } else if (argc >= kOptionArguments && argv[1] == kListOption) {
    parseSweep(argc, argv, 2, CommandLine::Action::kList, command);
  } else if (argc >= kOptionArguments && argv[1] == kTileOption) {
    if (argc - 1 >= kIndexArguments) {
      command.action = CommandLine::Action::kTile;
      command.tile = argv[2];
      command.workBase = argv[3];
      command.outputBase = argv[4];
    }
  } else {
    parseSweep(argc, argv, 1, CommandLine::Action::kSweep, command);
  }
  return command;
}

std::string usageText(std::string_view program) {
  std::string text(kUsagePrefix);
  text += program;
  text += kUsageArguments;
  for (const std::string_view arguments : kFurtherUsageArguments) {
    text += '\n';
    text += kUsageOr;
    text += program;
    text += arguments;
  }
  return text;
}

std::string helpText(std::string_view program) {
  std::string text = usageText(program);
  text += '\n';
  text += kHelpBody;
  return text;
}

std::string versionText() {
  std::string text(kProgramName);
  text += ' ';
  text += kVersion;
  return text;
}

}  // namespace terrain
