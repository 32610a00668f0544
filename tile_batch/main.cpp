#include "tile_batch/batch.hpp"
#include "tile_batch/command_line.hpp"
#include "tile_batch/console.hpp"

// tile_batch <work_base> <output_base>
// tile_batch --from <index> <work_base> <output_base>
// tile_batch --keep-going [--from <index>] <work_base> <output_base>
// tile_batch --list [--from <index>] <work_base> <output_base>
// tile_batch [--keep-going] --tile <index> [--tile <index>]... <work_base>
//            <output_base>
// tile_batch --help | --version
// (options anywhere, --from=<index> and --tile=<index> too; "--" ends them)
int main(int argc, char** argv) {
  using terrain::CommandLine;
  const CommandLine command = terrain::parseCommandLine(argc, argv);
  terrain::Console console;
  std::string text;
  switch (command.action) {
    case CommandLine::Action::kSweep:
    case CommandLine::Action::kList:
    case CommandLine::Action::kTile:
      return console.finish(terrain::runBatch(command, console),
                            terrain::kExitBatchFailure);
    case CommandLine::Action::kUsage:
      return terrain::printUsage(console, command);
    case CommandLine::Action::kHelp:
      text = terrain::helpText(command.program);
      break;
    case CommandLine::Action::kVersion:
      text = terrain::versionText();
      break;
  }
  if (!console.printLine(text)) {
    terrain::reportLostOutput(console);
    return terrain::kExitBatchFailure;
  }
  return console.finish(0, terrain::kExitBatchFailure);
}
