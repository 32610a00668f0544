#include "landcover/lookup.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include <vector>

#include "landcover/byte_order_mark.hpp"
#include "landcover/cached_land_cover.hpp"
#include "landcover/command_line.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/csv_reader.hpp"
#include "landcover/globe_edge.hpp"
#include "landcover/landcover.hpp"
#include "landcover/position_text.hpp"
#include "posix/output_buffer.hpp"
#include "posix/stream_line_reader.hpp"
#include "posix/write_all.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

using posix::OutputBuffer;
using Line = posix::StreamLineReader::Line;

// The lines of the one-position form.
constexpr std::string_view kFileLine = "File: %s\n";
constexpr std::string_view kLongitudeLine = "Longitude: %s\n";
constexpr std::string_view kLatitudeLine = "Latitude: %s\n";
constexpr std::string_view kValueLine = "Value is %s \"%s\"\n";
// The stream's default floating-point format: six significant digits, no
// trailing zeros.
constexpr const char* kDegreesFormat = "%g";
constexpr std::size_t kDegreesTextBytes = 32;

constexpr std::string_view kInvalidLongitude =
    "Invalid longitude: \"%s\" is not a finite number of degrees\n";
constexpr std::string_view kInvalidLatitude =
    "Invalid latitude: \"%s\" is not a finite number of degrees\n";
constexpr std::string_view kDiedWithException = "Died with exception: %s\n";
constexpr std::string_view kCannotWrite =
    "landcover_lookup: cannot write standard output: %s\n";
constexpr std::string_view kCannotRead =
    "landcover_lookup: cannot read standard input: %s\n";
constexpr std::string_view kWrongRasterSize =
    "landcover_lookup: warning: %s is %s bytes, not the 933,120,000 of a "
    "43200 \xc3\x97 21600 raster\n";

// A warning of the one-position form, and one about a line or a record of
// the batch and CSV forms; either holds one of the off-globe texts below.
constexpr std::string_view kWarning = "landcover_lookup: warning: %s\n";
constexpr std::string_view kLineWarning = "line %s: warning: %s\n";
constexpr std::string_view kLongitudeOffTheGlobe =
    "longitude %s is off the globe (-180 to 180)";
constexpr std::string_view kLatitudeOffTheGlobe =
    "latitude %s is off the globe (-90 to 90)";
constexpr std::string_view kLatitudeOffTheGlobeSwapped =
    "latitude %s is off the globe (-90 to 90): longitude and latitude "
    "swapped?";
constexpr std::string_view kBothOffTheGlobe =
    "longitude %s and latitude %s are off the globe";

// A line or a record that is not answered, and why.
constexpr std::string_view kRejected = "line %s: %s: %s\n";
constexpr std::string_view kLineTooLong = "too long to be a position";
constexpr std::string_view kNotAPosition = "not a longitude and a latitude";
constexpr std::string_view kLongitudeNotANumber =
    "the longitude is not a finite number of degrees";
constexpr std::string_view kLatitudeNotANumber =
    "the latitude is not a finite number of degrees";
constexpr std::string_view kNoLongitudeField =
    "no field in the longitude column";
constexpr std::string_view kNoLatitudeField = "no field in the latitude column";
constexpr std::string_view kUnclosedQuote = "a quoted field is not closed";
// How much of a line too long to be a position its message shows.
constexpr std::size_t kExcerptBytes = 64;
constexpr std::string_view kExcerptEnd = "...";

constexpr std::string_view kNoLongitudeColumn =
    "landcover_lookup: no longitude column in the header (lon, lng, long, "
    "longitude or x)\n";
constexpr std::string_view kNoLatitudeColumn =
    "landcover_lookup: no latitude column in the header (lat, latitude or "
    "y)\n";
constexpr std::string_view kNoNamedColumn =
    "landcover_lookup: no column %s in the header\n";
// The header names a column is found by when none is given, trimmed and in
// lower case.
constexpr std::string_view kLongitudeNames[] = {"lon", "lng", "long",
                                                "longitude", "x"};
constexpr std::string_view kLatitudeNames[] = {"lat", "latitude", "y"};
constexpr std::string_view kHeaderBlanks = " \t";

// The two fields the CSV form adds: their names on the header, nothing on a
// record that is not answered.
constexpr std::string_view kCsvHeaderFields = ",landcover_code,landcover_name";
constexpr std::string_view kCsvEmptyFields = ",,";
constexpr std::string_view kCsvSeparator = ",";

// A written position is a few dozen bytes; a line beyond this is no
// position, and the limit keeps every line that may be one whole in the
// input buffer. The CSV form holds its records to the same limit.
constexpr std::size_t kMaxLineBytes = 1024;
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
  printError(fill(kCannotWrite, {std::strerror(errorNumber)}));
  return kExitLookupFailure;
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

// Returns the decimal digits of `value`.
std::string codeText(std::int64_t value) {
  char digits[std::numeric_limits<std::int64_t>::digits10 + 2];
  const std::to_chars_result result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  return std::string(digits, static_cast<std::size_t>(result.ptr - digits));
}

// Adds the decimal digits of `value` to `out`.
void appendCode(OutputBuffer& out, std::int32_t value) {
  char digits[std::numeric_limits<std::int32_t>::digits10 + 2];
  const std::to_chars_result result =
      std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(
      std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// Returns the longitude or the latitude that `text` holds, on the side of
// the globe's edge the text itself lies on, or nothing when it is no finite
// number.
std::optional<double> readCoordinate(std::string_view text, double edge) {
  const std::optional<double> value = parseCoordinate(text);
  if (!value) return value;
  return onTheSideOfTheText(*value, text, edge);
}

std::optional<double> readLongitude(std::string_view text) {
  return readCoordinate(text, LandCover::kEastEdge);
}

std::optional<double> readLatitude(std::string_view text) {
  return readCoordinate(text, LandCover::kNorthEdge);
}

// Returns what is off the globe in a position, as the texts give it, or
// nothing for a position on the globe.
std::optional<std::string> offTheGlobe(const PositionText& text,
                                       double longitude, double latitude) {
  const auto within = [](double value, double edge) {
    return value >= -edge && value <= edge;
  };
  const bool longitudeOn = within(longitude, LandCover::kEastEdge);
  const bool latitudeOn = within(latitude, LandCover::kNorthEdge);
  if (longitudeOn && latitudeOn) return std::nullopt;
  const std::string longitudeText = displayWord(text.longitude);
  const std::string latitudeText = displayWord(text.latitude);
  if (!longitudeOn && !latitudeOn) {
    return fill(kBothOffTheGlobe, {longitudeText, latitudeText});
  }
  if (!longitudeOn) return fill(kLongitudeOffTheGlobe, {longitudeText});
  // Only a latitude can be off while the two swapped lie on the globe: a
  // longitude that is a latitude is on the globe as a longitude too.
  const bool swappedOn = within(latitude, LandCover::kEastEdge) &&
                         within(longitude, LandCover::kNorthEdge);
  return fill(swappedOn ? kLatitudeOffTheGlobeSwapped : kLatitudeOffTheGlobe,
              {latitudeText});
}

// Warns on standard error when the raster file is not the grid's size: the
// lookups still read it as the grid, within its length.
void warnOfWrongSize(const LandCover& landCover, std::string_view file) {
  const std::int64_t bytes = landCover.fileBytes();
  if (bytes < 0 || bytes == LandCover::kFileBytes) return;
  printError(fill(kWrongRasterSize, {displayWord(file), codeText(bytes)}));
}

// `<program> <filename> <lon> <lat>`: prints the inputs and the class.
int lookUpOnePosition(const LookupCommandLine& command) {
  const PositionText text{command.longitude, command.latitude};
  const std::optional<double> longitude = readLongitude(text.longitude);
  if (!longitude) {
    printError(fill(kInvalidLongitude, {displayWord(text.longitude)}));
    return kExitLookupFailure;
  }
  const std::optional<double> latitude = readLatitude(text.latitude);
  if (!latitude) {
    printError(fill(kInvalidLatitude, {displayWord(text.latitude)}));
    return kExitLookupFailure;
  }

  // Every line is written as soon as it is complete, so that the echo lines
  // stand before whatever opening the raster prints.
  OutputBuffer out(STDOUT_FILENO);
  const auto printLine = [&out](std::string_view line) {
    out.append(line);
    return out.flush();
  };
  if (!printLine(fill(kFileLine, {command.file})) ||
      !printLine(fill(kLongitudeLine, {degreesText(*longitude)})) ||
      !printLine(fill(kLatitudeLine, {degreesText(*latitude)}))) {
    return failToWrite(out.error());
  }

  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  try {
    LandCover landCover(command.file);
    warnOfWrongSize(landCover, command.file);
    if (const std::optional<std::string> off =
            offTheGlobe(text, *longitude, *latitude)) {
      printError(fill(kWarning, {*off}));
    }
    const std::int32_t value = landCover.valueAt(*longitude, *latitude);
    out.append(fill(kValueLine, {codeText(value), landCover.describe(value)}));
  } catch (const std::string& message) {
    printError(fill(kDiedWithException, {message}));
    return kExitLookupFailure;
  }
  if (!out.flush()) return failToWrite(out.error());
  return EXIT_SUCCESS;
}

// A line or record of the input that is not answered.
struct Rejection {
  std::uint64_t line;
  std::string_view reason;
  // The line or record; for one too long, its first bytes.
  std::string_view text;
  bool tooLong;
};

// Reports a line or record of the input that is not answered on standard
// error, after the answers before it; a text too long shows only its start.
// Returns false when those answers could not be written.
bool reject(OutputBuffer& out, const Rejection& rejection) {
  if (!out.flush()) return false;
  const std::string_view text = rejection.text;
  const std::string shown =
      rejection.tooLong
          ? displayWord(text.substr(0, kExcerptBytes)).append(kExcerptEnd)
          : displayWord(text);
  printError(
      fill(kRejected, {codeText(static_cast<std::int64_t>(rejection.line)),
                       rejection.reason, shown}));
  return true;
}

// Returns the class code at a position of line `line` of the batch or CSV
// input, warning on standard error, after the answers before it, of a
// position off the globe. Throws what LandCover::valueAt throws.
std::int32_t lookUp(LandCover& landCover, OutputBuffer& out, std::uint64_t line,
                    const PositionText& text, double longitude,
                    double latitude) {
  if (const std::optional<std::string> off =
          offTheGlobe(text, longitude, latitude)) {
    if (out.flush()) {
      printError(fill(kLineWarning,
                      {codeText(static_cast<std::int64_t>(line)), *off}));
    }
  }
  return landCover.valueAt(longitude, latitude);
}

// Answers every position line of standard input. Returns false when a line
// was rejected; sets `readError` to the error number of a failed read.
bool lookUpPositionLines(LandCover& landCover, OutputBuffer& out,
                         int& readError) {
  bool allAnswered = true;
  // Answers go out in large blocks, and all of them before the program
  // waits for input: a script that writes one line and reads its answer
  // gets it.
  posix::StreamLineReader reader(STDIN_FILENO, {kMaxLineBytes},
                                 [&out] { return out.flush(); });
  while (std::optional<Line> line = reader.next()) {
    // Editors that save "UTF-8 with BOM" put one before the first line.
    if (line->number == 1 &&
        line->text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line->text.remove_prefix(kByteOrderMark.size());
    }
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
    } else if (!(longitude = readLongitude(position->longitude))) {
      reason = kLongitudeNotANumber;
    } else if (!(latitude = readLatitude(position->latitude))) {
      reason = kLatitudeNotANumber;
    }
    if (!reason.empty()) {
      allAnswered = false;
      if (!reject(out, {line->number, reason, line->text, line->tooLong})) {
        break;
      }
      continue;
    }
    const std::int32_t value =
        lookUp(landCover, out, line->number, *position, *longitude, *latitude);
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
  return allAnswered;
}

// Returns a header field's name as columns are matched by: its value,
// without blanks around it, in lower case.
std::string columnName(std::string_view field) {
  std::string name = csvFieldValue(field);
  const std::size_t start = name.find_first_not_of(kHeaderBlanks);
  if (start == std::string::npos) return {};
  name = name.substr(start, name.find_last_not_of(kHeaderBlanks) - start + 1);
  for (char& c : name) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// The places of the coordinates in a CSV record.
struct CsvColumns {
  std::size_t longitude;
  std::size_t latitude;
};

// Returns the index of the first of `header`'s fields named `wanted`, if
// given, or else one of `names`.
template <std::size_t kNames>
std::optional<std::size_t> findColumn(
    const std::vector<std::string_view>& header,
    const std::optional<std::string>& wanted,
    const std::string_view (&names)[kNames]) {
  const std::string given = wanted ? columnName(*wanted) : std::string();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = columnName(header[i]);
    if (wanted) {
      if (name == given) return i;
    } else if (std::find(std::begin(names), std::end(names), name) !=
               std::end(names)) {
      return i;
    }
  }
  return std::nullopt;
}

// Returns the index of the column that findColumn finds, or nothing after
// saying on standard error that there is none: `missing` when no name was
// given.
template <std::size_t kNames>
std::optional<std::size_t> findColumnOrSay(
    const std::vector<std::string_view>& header,
    const std::optional<std::string>& wanted,
    const std::string_view (&names)[kNames], std::string_view missing) {
  const std::optional<std::size_t> column = findColumn(header, wanted, names);
  if (!column) {
    printError(wanted ? fill(kNoNamedColumn, {displayWord(*wanted)})
                      : std::string(missing));
  }
  return column;
}

// Returns the coordinates' columns in the CSV header `header`, or nothing
// after saying on standard error which is missing.
std::optional<CsvColumns> findColumns(
    const std::vector<std::string_view>& header,
    const LookupCommandLine& command) {
  const std::optional<std::size_t> longitude = findColumnOrSay(
      header, command.longitudeColumn, kLongitudeNames, kNoLongitudeColumn);
  if (!longitude) return std::nullopt;
  const std::optional<std::size_t> latitude = findColumnOrSay(
      header, command.latitudeColumn, kLatitudeNames, kNoLatitudeColumn);
  if (!latitude) return std::nullopt;
  return CsvColumns{*longitude, *latitude};
}

// The coordinates of a CSV record, as written and as read.
struct CsvPosition {
  std::string longitudeText;
  std::string latitudeText;
  double longitude = 0;
  double latitude = 0;
};

// Reads the coordinates of `record` in `columns` into `position`, with
// `fields` to split it in (left empty when it is not split). Returns why the
// record cannot be answered, or nothing when it can.
std::string_view readCsvPosition(const CsvRecord& record,
                                 const CsvColumns& columns,
                                 std::vector<std::string_view>& fields,
                                 CsvPosition& position) {
  fields.clear();
  if (record.tooLong) return kLineTooLong;
  if (record.unclosedQuote) return kUnclosedQuote;
  splitCsvFields(record.text, fields);
  if (fields.size() <= columns.longitude) return kNoLongitudeField;
  if (fields.size() <= columns.latitude) return kNoLatitudeField;
  position.longitudeText = csvFieldValue(fields[columns.longitude]);
  const std::optional<double> longitude = readLongitude(position.longitudeText);
  if (!longitude) return kLongitudeNotANumber;
  position.latitudeText = csvFieldValue(fields[columns.latitude]);
  const std::optional<double> latitude = readLatitude(position.latitudeText);
  if (!latitude) return kLatitudeNotANumber;
  position.longitude = *longitude;
  position.latitude = *latitude;
  return {};
}

// Adds `count` empty fields to `out`: a record with fewer fields than the
// header gets them before the two new ones, so that those stand under their
// names, where readers of CSV (which give a short record's missing fields as
// empty) look for them.
void appendEmptyFields(OutputBuffer& out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.append(kCsvSeparator);
}

// Writes `record` back, all of it, with `missingFields` empty fields and the
// two new fields empty, and reports why on standard error. Returns false
// when the output could not be written.
bool writeUnanswered(CsvReader& reader, OutputBuffer& out,
                     const CsvRecord& record, std::size_t missingFields,
                     std::string_view reason) {
  // Reading the rest of a record too long moves its start, so its excerpt
  // is taken first.
  const std::string excerpt(
      record.text.substr(0, record.tooLong ? kExcerptBytes : 0));
  out.append(record.text);
  while (const std::optional<std::string_view> part = reader.nextPart()) {
    out.append(*part);
  }
  appendEmptyFields(out, missingFields);
  out.append(kCsvEmptyFields);
  out.append(reader.lineEnd());
  return reject(out, {record.line, reason,
                      record.tooLong ? std::string_view(excerpt) : record.text,
                      record.tooLong});
}

// Answers every record of the CSV on standard input after its header.
// Returns false when the header lacks a column or a record was rejected;
// sets `readError` to the error number of a failed read.
bool lookUpCsvRecords(LandCover& landCover, OutputBuffer& out,
                      const LookupCommandLine& command, int& readError) {
  CsvReader reader(STDIN_FILENO, {kMaxLineBytes},
                   [&out] { return out.flush(); });
  // The name fields of every code, as CSV fields, made once.
  std::vector<std::string> names;
  for (std::int32_t value = LandCover::kNoValue;
       value <= std::numeric_limits<unsigned char>::max(); ++value) {
    names.push_back(csvField(landCover.describe(value)));
  }
  std::vector<std::string_view> fields;
  std::optional<CsvColumns> columns;
  std::size_t headerFields = 0;
  bool allAnswered = true;
  CsvPosition position;
  while (const std::optional<CsvRecord> record = reader.next()) {
    if (!columns) {
      fields.clear();
      if (!record->tooLong) splitCsvFields(record->text, fields);
      columns = findColumns(fields, command);
      if (!columns) return false;
      headerFields = fields.size();
      out.append(record->text);
      out.append(kCsvHeaderFields);
      out.append(record->lineEnd);
      continue;
    }
    if (!record->tooLong && isBlankLine(record->text)) {
      out.append(record->text);
      out.append(record->lineEnd);
      continue;
    }
    // Still written, with the new fields empty: the output keeps the
    // input's rows, one for one.
    const std::string_view reason =
        readCsvPosition(*record, *columns, fields, position);
    // A record that was not split, too long or open at the end, is passed
    // on as it is.
    const std::size_t missingFields =
        fields.empty() || fields.size() >= headerFields
            ? 0
            : headerFields - fields.size();
    if (!reason.empty()) {
      allAnswered = false;
      if (!writeUnanswered(reader, out, *record, missingFields, reason)) {
        break;
      }
      continue;
    }
    // A warning goes out before the record, never inside it.
    const std::int32_t value =
        lookUp(landCover, out, record->line,
               {position.longitudeText, position.latitudeText},
               position.longitude, position.latitude);
    out.append(record->text);
    appendEmptyFields(out, missingFields);
    out.append(kCsvSeparator);
    appendCode(out, value);
    out.append(kCsvSeparator);
    out.append(names[static_cast<std::size_t>(value - LandCover::kNoValue)]);
    out.append(record->lineEnd);
    if (out.failed()) break;
  }
  readError = reader.error();
  if (readError != 0) return false;
  // Not even a header.
  if (!columns) return findColumns({}, command).has_value();
  return allAnswered;
}

// `<program> <filename>` and `<program> --csv <filename>`: answers every
// position of standard input.
int lookUpStream(const LookupCommandLine& command) {
  OutputBuffer out(STDOUT_FILENO);
  bool allAnswered = true;
  int readError = 0;
  // The raster is closed before a failure is reported: leaving the try block
  // destroys it.
  try {
    // Positions in a batch or a CSV file tend to lie close together, so
    // their cells come from a cache of the raster's blocks.
    CachedLandCover landCover(command.file);
    warnOfWrongSize(landCover, command.file);
    allAnswered = command.action == LookupCommandLine::Action::kCsv
                      ? lookUpCsvRecords(landCover, out, command, readError)
                      : lookUpPositionLines(landCover, out, readError);
  } catch (const std::string& message) {
    if (!out.flush()) return failToWrite(out.error());
    printError(fill(kDiedWithException, {message}));
    return kExitLookupFailure;
  }
  if (!out.flush()) return failToWrite(out.error());
  if (readError != 0) {
    printError(fill(kCannotRead, {std::strerror(readError)}));
    return kExitLookupFailure;
  }
  return allAnswered ? EXIT_SUCCESS : kExitLookupFailure;
}

}  // namespace

int runLookup(int argc, char** argv) {
  const LookupCommandLine command = parseLookupCommandLine(argc, argv);
  switch (command.action) {
    case LookupCommandLine::Action::kHelp:
      return printAll(lookupHelpText(displayWord(command.program)));
    case LookupCommandLine::Action::kVersion:
      return printAll(lookupVersionText());
    case LookupCommandLine::Action::kOnePosition:
      return lookUpOnePosition(command);
    case LookupCommandLine::Action::kBatch:
    case LookupCommandLine::Action::kCsv:
      return lookUpStream(command);
    case LookupCommandLine::Action::kUsage:
      break;
  }
  printError(lookupUsageText(displayWord(command.program)));
  return kExitLookupFailure;
}

}  // namespace terrain
