#include "landcover/csv_columns.hpp"

#include <string_view>
#include <utility>

#include "landcover/stream_answers.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// The numbers of a line of data that make one position.
constexpr std::size_t kCoordinatesOfAPosition = 2;

// What a header without the columns gets, naming the separator it was split
// at and the options that set the columns and the separator.
constexpr std::string_view kNoLongitudeColumn =
    "no longitude column in the header split at %s (lon, lng, long, "
    "longitude or x, or a wkt or geometry column of points): name it with "
    "--lon-column, or the separator with --delimiter\n";
constexpr std::string_view kNoLatitudeColumn =
    "no latitude column in the header split at %s (lat, latitude or y): "
    "name it with --lat-column, or the separator with --delimiter\n";
constexpr std::string_view kNoNamedColumn =
    "no column %s in the header split at %s: the separator is set with "
    "--delimiter\n";
constexpr std::string_view kTwoColumns =
    "two columns may hold the %s, %s and %s: name the one to read with %s\n";
constexpr std::string_view kHeaderColumns = "the header's columns: %s\n";
constexpr std::string_view kMoreColumns = ", and %s more";
constexpr std::string_view kNoHeaderLine =
    "the first line holds numbers, not column names: the input has no "
    "header; add one as its first line, such as lon%slat, naming each "
    "column\n";
constexpr std::string_view kQuotedSeparator = "'%s'";

// A coordinate as a message names it, and its option.
struct Coordinate {
  std::string_view name;
  std::string_view option;
};

// Returns how a message names `separator`: tab, or the byte in quotes.
std::string separatorName(char separator) {
  if (separator == '\t') return std::string(kTabWord);
  return fill(kQuotedSeparator, {displayWord(std::string_view(&separator, 1))});
}

// Returns a choice refused with the one line `line`.
CsvColumnChoice refused(std::string line) {
  CsvColumnChoice choice;
  choice.refusal.push_back(std::move(line));
  return choice;
}

// Returns the refusal of a header that lacks a column the command line
// names, or nothing when it has them all.
std::optional<CsvColumnChoice> namedColumnMissing(
    const HeaderColumns& header, const LookupCommandLine& command,
    char separator) {
  for (const auto& [name, column] :
       {std::pair(command.longitudeColumn, header.namedLongitude),
        std::pair(command.latitudeColumn, header.namedLatitude)}) {
    if (name && !column) {
      return refused(
          fill(kNoNamedColumn, {displayWord(*name), separatorName(separator)}));
    }
  }
  return std::nullopt;
}

// Sets `column`, unset, to Darwin Core's column or else the one column
// whose words name the coordinate. Returns the refusal naming both when two
// columns' words name it.
std::optional<CsvColumnChoice> chooseByOtherNames(
    std::optional<std::size_t>& column,
    const std::optional<std::size_t>& darwinCore, const WordColumns& words,
    const Coordinate& coordinate) {
  if (column) return std::nullopt;
  column = darwinCore ? darwinCore : words.first;
  if (darwinCore || !words.second) return std::nullopt;
  return refused(
      fill(kTwoColumns, {coordinate.name, displayWord(words.firstName),
                         displayWord(words.secondName), coordinate.option}));
}

// Returns the refusal of a header that lacks a coordinate column (the
// latitude when it has the longitude), listing its columns; or, when it
// looks like a line of data, saying that the input has no header.
CsvColumnChoice whatTheHeaderLacks(const HeaderColumns& header,
                                   bool hasLongitude, char separator) {
  // No column of a line of numbers, or of one with two coordinates in it,
  // could be named with an option.
  if ((header.allNumbers && header.anyNumber) ||
      header.fractions >= kCoordinatesOfAPosition) {
    return refused(fill(kNoHeaderLine, {std::string_view(&separator, 1)}));
  }
  CsvColumnChoice choice =
      refused(fill(hasLongitude ? kNoLatitudeColumn : kNoLongitudeColumn,
                   {separatorName(separator)}));
  std::string listed = header.names.text;
  if (header.names.count > header.names.listed) {
    listed +=
        fill(kMoreColumns, {codeText(static_cast<std::int64_t>(
                               header.names.count - header.names.listed))});
  }
  choice.refusal.push_back(fill(kHeaderColumns, {listed}));
  return choice;
}

}  // namespace

CsvColumnChoice chooseCsvColumns(const HeaderColumns& header,
                                 const LookupCommandLine& command,
                                 char separator) {
  if (std::optional<CsvColumnChoice> refusal =
          namedColumnMissing(header, command, separator)) {
    return *std::move(refusal);
  }
  std::optional<std::size_t> longitude = command.longitudeColumn
                                             ? header.namedLongitude
                                         : header.longitude ? header.longitude
                                                            : header.x;
  std::optional<std::size_t> latitude = command.latitudeColumn
                                            ? header.namedLatitude
                                        : header.latitude ? header.latitude
                                                          : header.y;
  CsvColumns columns;
  if (!longitude && !latitude && header.geometry) {
    columns.wkt = true;
    columns.geometry = *header.geometry;
  } else {
    // Then Darwin Core's names, and then names with one coordinate word,
    // which two columns may share.
    if (!longitude && !header.darwinLongitude && header.wordLongitude.first) {
      columns.longitudeByWords = header.wordLongitude.firstName;
    }
    if (!latitude && !header.darwinLatitude && header.wordLatitude.first) {
      columns.latitudeByWords = header.wordLatitude.firstName;
    }
    std::optional<CsvColumnChoice> refusal = chooseByOtherNames(
        longitude, header.darwinLongitude, header.wordLongitude,
        {kLongitudeWord, kLongitudeColumnOption});
    if (!refusal) {
      refusal = chooseByOtherNames(latitude, header.darwinLatitude,
                                   header.wordLatitude,
                                   {kLatitudeWord, kLatitudeColumnOption});
    }
    if (refusal) return *std::move(refusal);
    if (!longitude || !latitude) {
      return whatTheHeaderLacks(header, longitude.has_value(), separator);
    }
    columns.longitude = *longitude;
    columns.latitude = *latitude;
  }
  columns.code = header.code.value_or(CsvColumns::kNoColumn);
  columns.name = header.name.value_or(CsvColumns::kNoColumn);
  columns.headerFields = header.fields;
  CsvColumnChoice choice;
  choice.columns = columns;
  return choice;
}

}  // namespace terrain
