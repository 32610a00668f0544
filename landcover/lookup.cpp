#include "landcover/lookup.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "landcover/cached_land_cover.hpp"
#include "landcover/landcover.hpp"
#include "landcover/position_text.hpp"
#include "posix/output_buffer.hpp"
#include "posix/stream_line_reader.hpp"
#include "posix/write_all.hpp"
#include "terrain/version.hpp"

namespace terrain {
namespace {

using posix::OutputBuffer;
using Line = posix::StreamLineReader::Line;

constexpr int kOnePositionArguments = 4;  // the program name and three more
constexpr int kBatchArguments = 2;        // the program name and the raster
constexpr const char* kProgramName = "landcover_lookup";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";

constexpr std::string_view kUsageStart = "Usage: ";
constexpr std::string_view kUsageOnePosition = " <filename> <lon> <lat>\n";
constexpr std::string_view kUsageOr = "   or: ";
constexpr std::string_view kUsageBatch =
    " <filename>   (positions \"<lon> <lat>\", one a line, on standard "
    "input)\n";
constexpr std::string_view kUsageOptions = " --help | --version\n";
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
and the run goes on.

A position off the grid gives the code -1 and the name "Unknown".

Exit status:
  0  every position was looked up, including those off the grid, or the
     help or the version was printed
  1  a usage error, a rejected coordinate or line, a raster that cannot be
     opened, positioned or read, standard input that cannot be read or
     standard output that cannot be written
)";
constexpr std::string_view kVersionSeparator = " ";

constexpr std::string_view kFileLabel = "File: ";
constexpr std::string_view kLongitudeLabel = "Longitude: ";
constexpr std::string_view kLatitudeLabel = "Latitude: ";
constexpr std::string_view kValueLabel = "Value is ";
constexpr std::string_view kNameStart = " \"";
constexpr std::string_view kNameEnd = "\"";
// The stream's default floating-point format: six significant digits, no
// trailing zeros.
constexpr const char* kDegreesFormat = "%g";
constexpr std::size_t kDegreesTextBytes = 32;

constexpr std::string_view kInvalidStart = "Invalid ";
constexpr std::string_view kInvalidEnd =
    "\" is not a finite number of degrees\n";
constexpr std::string_view kInvalidQuote = ": \"";
constexpr std::string_view kLongitudeName = "longitude";
constexpr std::string_view kLatitudeName = "latitude";

constexpr std::string_view kDiedWithException = "Died with exception: ";
constexpr std::string_view kCannotWrite =
    "landcover_lookup: cannot write standard output: ";
constexpr std::string_view kCannotRead =
    "landcover_lookup: cannot read standard input: ";

// A written position is a few dozen bytes; a line beyond this is no
// position, and the limit keeps every line that may be one whole in the
// input buffer.
constexpr std::size_t kMaxLineBytes = 1024;
// How much of a line too long to be a position its message shows.
constexpr std::size_t kExcerptBytes = 64;
constexpr std::string_view kExcerptEnd = "...";
constexpr std::string_view kLineStart = "line ";
constexpr std::string_view kReasonSeparator = ": ";
constexpr std::string_view kLineTooLong = "too long to be a position";
constexpr std::string_view kNotAPosition = "not a longitude and a latitude";
constexpr std::string_view kLongitudeNotANumber =
    "the longitude is not a finite number of degrees";
constexpr std::string_view kLatitudeNotANumber =
    "the latitude is not a finite number of degrees";
constexpr std::string_view kFieldSeparator = "\t";
constexpr std::string_view kLineEnd = "\n";

// Writes `text` to standard error. Already reporting a failure, a lost
// message changes nothing: the exit status still tells.
void printError(std::string_view text) {
  static_cast<void>(posix::writeAll(STDERR_FILENO, text));
}

// Reports that standard output could not be written, with the system's
// reason, and returns the exit status for it.
int failToWrite(int errorNumber) {
  printError(std::string(kCannotWrite)
                 .append(std::strerror(errorNumber))
                 .append(kLineEnd));
  return kExitLookupFailure;
}

// Returns the usage lines, with `program` the name the program was invoked
// under.
std::string usage(std::string_view program) {
  std::string text(kUsageStart);
  text.append(program).append(kUsageOnePosition);
  text.append(kUsageOr).append(program).append(kUsageBatch);
  text.append(kUsageOr).append(program).append(kUsageOptions);
  return text;
}

// Writes `text` to standard output and returns the exit status.
int printAll(std::string_view text) {
  OutputBuffer out(STDOUT_FILENO);
  out.append(text);
  if (!out.flush()) return failToWrite(out.error());
  return EXIT_SUCCESS;
}

// Returns `value` in the stream's default floating-point format.
std::string degreesText(double value) {
  char text[kDegreesTextBytes];
  const int length = std::snprintf(text, sizeof text, kDegreesFormat, value);
  return std::string(text, static_cast<std::size_t>(length));
}

// Adds the decimal digits of `value` to `out`.
void appendCode(OutputBuffer& out, std::int32_t value) {
  char digits[std::numeric_limits<std::int32_t>::digits10 + 2];
  const std::to_chars_result result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(
      std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// Prints why a coordinate argument was rejected on standard error.
void reportInvalid(std::string_view name, std::string_view text) {
  std::string message(kInvalidStart);
  message.append(name).append(kInvalidQuote).append(text).append(kInvalidEnd);
  printError(message);
}

// `<program> <filename> <lon> <lat>`: prints the inputs and the class.
int lookUpOnePosition(const std::string& file, PositionText position) {
  const std::optional<double> longitude = parseCoordinate(position.longitude);
  if (!longitude) {
    reportInvalid(kLongitudeName, position.longitude);
    return kExitLookupFailure;
  }
  const std::optional<double> latitude = parseCoordinate(position.latitude);
  if (!latitude) {
    reportInvalid(kLatitudeName, position.latitude);
    return kExitLookupFailure;
  }

  // Every line is written as soon as it is complete, so that the echo lines
  // stand before whatever opening the raster prints.
  OutputBuffer out(STDOUT_FILENO);
  const auto printLine = [&out](std::string_view label, std::string_view text) {
    out.append(label);
    out.append(text);
    out.append(kLineEnd);
    return out.flush();
  };
  if (!printLine(kFileLabel, file) ||
      !printLine(kLongitudeLabel, degreesText(*longitude)) ||
      !printLine(kLatitudeLabel, degreesText(*latitude))) {
    return failToWrite(out.error());
  }

  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  try {
    LandCover landCover(file);
    const std::int32_t value = landCover.valueAt(*longitude, *latitude);
    out.append(kValueLabel);
    appendCode(out, value);
    out.append(kNameStart);
    out.append(landCover.describe(value));
    out.append(kNameEnd);
    out.append(kLineEnd);
  } catch (const std::string& message) {
    printError(
        std::string(kDiedWithException).append(message).append(kLineEnd));
    return kExitLookupFailure;
  }
  if (!out.flush()) return failToWrite(out.error());
  return EXIT_SUCCESS;
}

// Reports a line of the input that is not a position on standard error,
// after the answers before it. Returns false when those answers could not be
// written.
bool reject(OutputBuffer& out, const Line& line, std::string_view reason) {
  if (!out.flush()) return false;
  std::string message(kLineStart);
  message.append(std::to_string(line.number)).append(kReasonSeparator);
  message.append(reason).append(kReasonSeparator);
  if (line.tooLong) {
    message.append(line.text.substr(0, kExcerptBytes)).append(kExcerptEnd);
  } else {
    message.append(line.text);
  }
  printError(message.append(kLineEnd));
  return true;
}

// `<program> <filename>`: answers every position of standard input.
int lookUpPositions(const std::string& file) {
  OutputBuffer out(STDOUT_FILENO);
  bool rejected = false;
  int readError = 0;
  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  try {
    // Positions in a batch tend to lie close together, so their cells come
    // from a cache of the raster's blocks.
    CachedLandCover landCover(file);
    // Answers go out in large blocks, and all of them before the program
    // waits for input: a script that writes one line and reads its answer
    // gets it.
    posix::StreamLineReader reader(STDIN_FILENO, {kMaxLineBytes},
                                   [&out] { return out.flush(); });
    while (const std::optional<Line> line = reader.next()) {
      std::string_view reason;
      std::optional<PositionText> position;
      std::optional<double> longitude;
      std::optional<double> latitude;
      if (line->tooLong) {
        reason = kLineTooLong;
      } else if (isBlankLine(line->text)) {
        continue;
      } else if (!(position = splitPosition(line->text))) {
        reason = kNotAPosition;
      } else if (!(longitude = parseCoordinate(position->longitude))) {
        reason = kLongitudeNotANumber;
      } else if (!(latitude = parseCoordinate(position->latitude))) {
        reason = kLatitudeNotANumber;
      }
      if (!reason.empty()) {
        rejected = true;
        if (!reject(out, *line, reason)) break;
        continue;
      }
      const std::int32_t value = landCover.valueAt(*longitude, *latitude);
      out.append(position->longitude);
      out.append(kFieldSeparator);
      out.append(position->latitude);
      out.append(kFieldSeparator);
      appendCode(out, value);
      out.append(kFieldSeparator);
      out.append(LandCover::legendName(value));
      out.append(kLineEnd);
      if (out.failed()) break;
    }
    readError = reader.error();
  } catch (const std::string& message) {
    if (!out.flush()) return failToWrite(out.error());
    printError(
        std::string(kDiedWithException).append(message).append(kLineEnd));
    return kExitLookupFailure;
  }
  if (!out.flush()) return failToWrite(out.error());
  if (readError != 0) {
    printError(std::string(kCannotRead)
                   .append(std::strerror(readError))
                   .append(kLineEnd));
    return kExitLookupFailure;
  }
  return rejected ? kExitLookupFailure : EXIT_SUCCESS;
}

}  // namespace

int runLookup(int argc, char** argv) {
  const std::string_view program = argc > 0 ? argv[0] : kProgramName;
  if (argc == kBatchArguments && argv[1] == kHelpOption) {
    return printAll(usage(program).append(kHelpBody));
  }
  if (argc == kBatchArguments && argv[1] == kVersionOption) {
    return printAll(std::string(kProgramName)
                        .append(kVersionSeparator)
                        .append(kVersion)
                        .append(kLineEnd));
  }
  if (argc == kBatchArguments) return lookUpPositions(argv[1]);
  if (argc == kOnePositionArguments) {
    return lookUpOnePosition(argv[1], PositionText{argv[2], argv[3]});
  }
  printError(usage(program));
  return kExitLookupFailure;
}

}  // namespace terrain
