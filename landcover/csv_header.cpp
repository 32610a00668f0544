#include "landcover/csv_header.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "landcover/column_names.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/position_text.hpp"
#include "text/shell_words.hpp"
#include "text/utf8.hpp"

namespace terrain {
namespace {

// How many of a header's names a message lists, and how much of each.
constexpr std::size_t kListedNames = 12;
constexpr std::size_t kListedNameBytes = 32;
constexpr std::string_view kNameSeparator = ", ";
constexpr std::string_view kCutMark = "...";

// The header names a column is found by when none is given, trimmed and in
// lower case: a longitude or latitude name wins over x or y, and a WKT
// column counts only without any of them.
constexpr std::string_view kLongitudeFallback = "x";
constexpr std::string_view kLatitudeFallback = "y";
constexpr std::string_view kGeometryNames[] = {"wkt", "geometry"};
constexpr std::string_view kHeaderBlanks = " \t";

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

template <std::size_t kNames>
bool isOneOf(const std::string& name, const std::string_view (&names)[kNames]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Sets `column` to `index` unless it is set already.
void takeFirst(std::optional<std::size_t>& column, std::size_t index) {
  if (!column) column = index;
}

// Adds `name` to the names a message lists, up to kListedNames of them,
// each cut to kListedNameBytes.
void listName(std::string_view name, ListedNames& names) {
  ++names.count;
  if (names.listed == kListedNames) return;
  ++names.listed;
  if (!names.text.empty()) names.text += kNameSeparator;
  const bool cut = name.size() > kListedNameBytes;
  names.text += displayWord(characterPrefix(name, kListedNameBytes));
  if (cut) names.text += kCutMark;
}

}  // namespace

void matchHeaderField(const FieldCapture& field, std::size_t index,
                      const LookupCommandLine& command,
                      HeaderColumns& columns) {
  if (field.tooLong) {
    columns.allNumbers = false;
    listName(field.text, columns.names);
    return;
  }
  const std::string name = columnName(field.text);
  if (command.longitudeColumn && name == columnName(*command.longitudeColumn)) {
    takeFirst(columns.namedLongitude, index);
  }
  if (command.latitudeColumn && name == columnName(*command.latitudeColumn)) {
    takeFirst(columns.namedLatitude, index);
  }
  if (isLongitudeName(name)) takeFirst(columns.longitude, index);
  if (isLatitudeName(name)) takeFirst(columns.latitude, index);
  if (name == kLongitudeFallback) takeFirst(columns.x, index);
  if (name == kLatitudeFallback) takeFirst(columns.y, index);
  if (isOneOf(name, kGeometryNames)) takeFirst(columns.geometry, index);
  if (name == kCodeColumn) takeFirst(columns.code, index);
  if (name == kNameColumn) takeFirst(columns.name, index);
  if (isDarwinCoreName(name, NameAxis::kLongitude)) {
    takeFirst(columns.darwinLongitude, index);
  }
  if (isDarwinCoreName(name, NameAxis::kLatitude)) {
    takeFirst(columns.darwinLatitude, index);
  }
  const std::string value = csvFieldValue(field.text);
  switch (axisOfWords(value)) {
    case NameAxis::kLongitude:
      columns.wordLongitude.add(index, value);
      break;
    case NameAxis::kLatitude:
      columns.wordLatitude.add(index, value);
      break;
    case NameAxis::kNone:
      break;
  }
  listName(value, columns.names);
  if (!name.empty()) {
    const std::optional<double> number =
        parseCoordinate(withDecimalPoint(name));
    columns.allNumbers = columns.allNumbers && number.has_value();
    columns.anyNumber = columns.anyNumber || number.has_value();
    if (number && *number != std::trunc(*number)) ++columns.fractions;
  }
}

bool isPositionColumn(std::string_view field) {
  const std::string name = columnName(field);
  return isLongitudeName(name) || isLatitudeName(name) ||
         name == kLongitudeFallback || name == kLatitudeFallback ||
         isOneOf(name, kGeometryNames) ||
         axisOfWords(csvFieldValue(field)) != NameAxis::kNone;
}

}  // namespace terrain
