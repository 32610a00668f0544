#include "landcover/lookup.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_streams.hpp"
#include "landcover/command_line.hpp"
#include "landcover/csv_records.hpp"
#include "landcover/landcover.hpp"
#include "landcover/mapped_land_cover.hpp"
#include "landcover/one_position.hpp"
#include "landcover/position_lines.hpp"
#include "landcover/position_text.hpp"
#include "landcover/raster_check.hpp"
#include "landcover/stream_answers.hpp"
#include "posix/descriptor.hpp"
#include "posix/file_status.hpp"
#include "posix/input_file.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kCannotRead = "cannot read %s: %s\n";
constexpr std::string_view kCannotOpenPoints = "cannot open %s: %s\n";
constexpr std::string_view kStandardInput = "standard input";
constexpr std::string_view kInputIsOutput =
    "%s is also standard output, which would read the answers back without "
    "end: write them to another file\n";
constexpr std::string_view kRasterFirst = "the raster file comes first: %s\n";
constexpr std::string_view kCsvFirst = "%s comes first: %s\n";
constexpr std::string_view kPositionsOnInput =
    "the positions are read from standard input: %s < %s, or for a CSV "
    "file: %s\n";

// Returns whether `path` names a file of the grid's size, as a raster.
bool isGridSized(const std::string& path) {
  posix::ReadOnlyFile file;
  std::int64_t bytes = 0;
  return file.open(path) == 0 && file.size(bytes) == 0 &&
         bytes == LandCover::kFileBytes;
}

// Returns whether the CSV form was given its points file first and the
// raster second: the points file `points` (open) is of the grid's size and
// the named raster is not.
bool rasterGivenSecond(const LookupCommandLine& command, int points) {
  off_t bytes = 0;
  return command.action == LookupCommandLine::Action::kCsv &&
         posix::fileSize(points, bytes) == 0 &&
         bytes == LandCover::kFileBytes && !isGridSized(command.file);
}

// `<program> <filename>` and `<program> --csv <filename> [<points.csv>]`:
// answers every position of the input. Returns the exit status.
int lookUpStream(const LookupCommandLine& command, ConsoleStreams& console) {
  // The points file is opened before the raster, so that a wrong name of it
  // is all a run says.
  const bool named = command.points != kStandardInputName;
  posix::Descriptor points;
  if (named) {
    if (const int error = posix::openInputFile(command.points, points)) {
      console.printError(
          console.named(fill(kCannotOpenPoints, {displayWord(command.points),
                                                 std::strerror(error)})));
      return kExitLookupFailure;
    }
  }
  const int input = named ? points.get() : STDIN_FILENO;
  const std::string inputName =
      named ? displayWord(command.points) : std::string(kStandardInput);
  // Answers appended to the file they are read from would be read back as
  // input, without end, until the disk is full.
  if (posix::isSameRegularFile(input, STDOUT_FILENO)) {
    console.printError(console.named(fill(kInputIsOutput, {inputName})));
    return kExitLookupFailure;
  }
  // The order is all that is wrong: hintAtTheOrder says so, with the
  // command put right, where the raster's size would mislead.
  if (named && rasterGivenSecond(command, input)) return kExitLookupFailure;
  bool allAnswered = true;
  int readError = 0;
  std::optional<posix::ReadOnlyFile> file =
      openWholeRaster(command.file, command.action, console);
  if (!file) return kExitLookupFailure;
  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  try {
    // Many positions, so each cell is a load from a mapping of the raster
    // rather than a read of it.
    MappedLandCover landCover(std::move(*file));
    StreamAnswers answers(landCover, console);
    allAnswered = command.action == LookupCommandLine::Action::kCsv
                      ? lookUpCsvRecords(answers, command, input, readError)
                      : lookUpPositionLines(answers, readError);
  } catch (const std::string& message) {
    console.printError(fill(kDiedWithException, {message}));
    return kExitLookupFailure;
  }
  if (readError != 0) {
    console.printError(console.named(
        fill(kCannotRead, {inputName, std::strerror(readError)})));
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
  console.printError(command.problem);
  console.printError(lookupUsageText(displayWord(command.program)));
  return kExitLookupFailure;
}

// After a failed run, says in one line how the command most likely reads:
// with --csv first, when it was given after the raster; with the raster
// first, when the first argument reads as a number and the last names a
// file; with the positions on standard input, when a file of them was named
// after the raster of the batch form; with the raster first, when the CSV
// form was given it second.
void hintAtTheOrder(const LookupCommandLine& command, ConsoleStreams& console) {
  constexpr std::size_t kLeastArguments = 3;  // the program and two words
  const std::vector<std::string>& args = command.words;
  if (args.size() < kLeastArguments) return;
  if (command.action == LookupCommandLine::Action::kCsv &&
      command.points != kStandardInputName && isGridSized(command.points) &&
      !isGridSized(command.file)) {
    // The two file names trade places, the options staying where they are.
    std::vector<std::string> reordered = args;
    const auto raster =
        std::find(reordered.begin() + 1, reordered.end(), command.file);
    const auto points = std::find(raster, reordered.end(), command.points);
    if (raster != reordered.end() && points != reordered.end()) {
      std::iter_swap(raster, points);
      console.printError(
          console.named(fill(kRasterFirst, {shellCommandLine(reordered)})));
    }
    return;
  }
  // An option first makes it the CSV form, whose options stand in any order.
  const bool optionFirst = args[1].rfind('-', 0) == 0;
  const auto csv = std::find(args.begin() + 2, args.end(), kCsvOption);
  if (!optionFirst && csv != args.end()) {
    std::vector<std::string> reordered = {args[0], *csv};
    reordered.insert(reordered.end(), args.begin() + 1, csv);
    reordered.insert(reordered.end(), csv + 1, args.end());
    console.printError(console.named(
        fill(kCsvFirst, {kCsvOption, shellCommandLine(reordered)})));
    return;
  }
  const std::string& last = args.back();
  if (!posix::isRegularFile(last)) return;
  if (parseCoordinate(args[1])) {
    std::vector<std::string> reordered = {args[0], last};
    reordered.insert(reordered.end(), args.begin() + 1, args.end() - 1);
    console.printError(
        console.named(fill(kRasterFirst, {shellCommandLine(reordered)})));
  } else if (args.size() == kLeastArguments && !optionFirst) {
    // Named the other way round, the raster is the one of the grid's size.
    std::string raster = args[1];
    std::string positions = last;
    if (isGridSized(positions) && !isGridSized(raster)) {
      std::swap(raster, positions);
    }
    console.printError(console.named(
        fill(kPositionsOnInput,
             {shellCommandLine({args[0], raster}), shellWord(positions),
              shellCommandLine(
                  {args[0], std::string(kCsvOption), raster, positions})})));
  }
}

}  // namespace

int runLookup(int argc, char** argv) {
  ConsoleStreams console(kLookupProgramName);
  const LookupCommandLine command = parseLookupCommandLine(argc, argv);
  const int status = runForm(command, console);
  if (status != EXIT_SUCCESS) hintAtTheOrder(command, console);
  return console.finish(status, kExitLookupFailure);
}

}  // namespace terrain
