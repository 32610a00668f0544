#include "tile_batch/command_line.hpp"

#include <utility>

#include "terrain/version.hpp"
#include "tile_batch/argument_scan.hpp"

namespace terrain {
namespace {

constexpr std::string_view kProgramName = "tile_batch";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kFromOption = "--from";
constexpr std::string_view kUsagePrefix = "Usage: ";
constexpr std::string_view kUsageArguments = " <work_base> <output_base>";
// The --from form, on a line of its own under the usage line, so that the
// first line stays the one scripts know.
constexpr std::string_view kUsageOr = "   or: ";
constexpr std::string_view kFromUsageArguments =
    " --from <index> <work_base> <output_base>";
constexpr std::size_t kSweepOperands = 2;  // <work_base> <output_base>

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
                 summary names it, instead of the first bucket; it may
                 stand anywhere (a directory named --from is ./--from)
  --help         first: print this help and exit, whatever follows
  --version      first: print the version and exit, whatever follows
Further arguments are named on standard error and ignored.

The builder is ./construct in the current directory, started directly as
./construct <work_base> <output_base> <index> with its standard output and
standard error in a new report file ./result for each build; a tile is
built when its report holds the line "[Finished successfully]". The trace
and the reports go to standard output; a warning, the closing summary and,
on a terminal, a progress line go to standard error.

Exit status:
  0    the sweep ran to its end
  255  too few arguments, an index that names no bucket of the sweep, a
       tile that failed to build or could not be checked, or standard
       output that could not be written
A signal that ends a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
SIGALRM, ...) reaches a running builder, and the run ends by it, with its
summary, once the builder has ended; SIGINT, SIGTERM or SIGHUP between
builds ends the run at the next bucket. The summary of a failed run says
why it failed.)";

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine command;
  command.program = argc > 0 && argv[0] != nullptr ? std::string(argv[0])
                                                   : std::string(kProgramName);
  if (argc > 1 && argv[1] == kHelpOption) {
    command.action = CommandLine::Action::kHelp;
    return command;
  }
  if (argc > 1 && argv[1] == kVersionOption) {
    command.action = CommandLine::Action::kVersion;
    return command;
  }
  ScannedArguments scanned =
      scanArguments(argc, argv, {{kFromOption, true}}, kSweepOperands);
  if (scanned.missingValue || scanned.operands.size() < kSweepOperands) {
    return command;
  }
  command.action = CommandLine::Action::kSweep;
  command.workBase = std::move(scanned.operands[0]);
  command.outputBase = std::move(scanned.operands[1]);
  command.from = scanned.option(kFromOption);
  command.extras = std::move(scanned.extras);
  return command;
}

std::string usageText(std::string_view program) {
  std::string text(kUsagePrefix);
  text += program;
  text += kUsageArguments;
  text += '\n';
  text += kUsageOr;
  text += program;
  text += kFromUsageArguments;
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
