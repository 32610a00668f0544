#include "landcover/lookup.hpp"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/console_streams.hpp"
#include "landcover/command_line.hpp"
#include "landcover/csv_records.hpp"
#include "landcover/landcover.hpp"
#include "landcover/mapped_land_cover.hpp"
#include "landcover/one_position.hpp"
#include "landcover/position_lines.hpp"
#include "landcover/raster_check.hpp"
#include "landcover/stream_answers.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kProgramName = "landcover_lookup";
constexpr std::string_view kDiedWithException = "Died with exception: %s\n";
constexpr std::string_view kCannotRead = "cannot read standard input: %s\n";

// `<program> <filename>` and `<program> --csv <filename>`: answers every
// position of standard input. Returns the exit status.
int lookUpStream(const LookupCommandLine& command, ConsoleStreams& console) {
  bool allAnswered = true;
  int readError = 0;
  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  std::optional<posix::ReadOnlyFile> file =
      openWholeRaster(command.file, console);
  if (!file) return kExitLookupFailure;
  try {
    // Many positions, so each cell is a load from a mapping of the raster
    // rather than a read of it.
    MappedLandCover landCover(std::move(*file));
    StreamAnswers answers(landCover, console);
    allAnswered = command.action == LookupCommandLine::Action::kCsv
                      ? lookUpCsvRecords(answers, command, readError)
                      : lookUpPositionLines(answers, readError);
  } catch (const std::string& message) {
    console.printError(fill(kDiedWithException, {message}));
    return kExitLookupFailure;
  }
  if (readError != 0) {
    console.printError(
        console.named(fill(kCannotRead, {std::strerror(readError)})));
    return kExitLookupFailure;
  }
  return allAnswered ? EXIT_SUCCESS : kExitLookupFailure;
}

// Runs the form the command line asks for and returns its exit status.
int runForm(const LookupCommandLine& command, ConsoleStreams& console) {
  switch (command.action) {
    case LookupCommandLine::Action::kHelp:
      console.out().append(lookupHelpText(displayWord(command.program)));
      return EXIT_SUCCESS;
    case LookupCommandLine::Action::kVersion:
      console.out().append(lookupVersionText());
      return EXIT_SUCCESS;
    case LookupCommandLine::Action::kOnePosition:
      return lookUpOnePosition(command, console);
    case LookupCommandLine::Action::kBatch:
    case LookupCommandLine::Action::kCsv:
      return lookUpStream(command, console);
    case LookupCommandLine::Action::kUsage:
      break;
  }
  console.printError(lookupUsageText(displayWord(command.program)));
  return kExitLookupFailure;
}

}  // namespace

int runLookup(int argc, char** argv) {
  ConsoleStreams console(kProgramName);
  const LookupCommandLine command = parseLookupCommandLine(argc, argv);
  return console.finish(runForm(command, console), kExitLookupFailure);
}

}  // namespace terrain
