#include "landcover/position_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "landcover/landcover.hpp"

namespace terrain {
namespace {

constexpr char kComma = ',';
constexpr char kBlank = ' ';
constexpr char kTab = '\t';
constexpr char kCarriageReturn = '\r';

// The character classes are tested directly: find_first_of and its kin call
// memchr once for every character they look at, which cost more than all
// the rest of reading a position.
bool isBlank(char c) { return c == kBlank || c == kTab; }
bool isSeparator(char c) { return isBlank(c) || c == kComma; }
// What strtod skips before a number in the C locale (" \t\n\v\f\r"), and
// parseCoordinate after it too.
bool isWhiteSpace(char c) {
  return c == kBlank || (c >= kTab && c <= kCarriageReturn);
}

// Returns `text` without the characters at its start that pass `test`.
template <typename Test>
std::string_view dropLeading(std::string_view text, Test test) {
  while (!text.empty() && test(text.front())) text.remove_prefix(1);
  return text;
}

// Returns `text` without the characters at its end that pass `test`.
template <typename Test>
std::string_view dropTrailing(std::string_view text, Test test) {
  while (!text.empty() && test(text.back())) text.remove_suffix(1);
  return text;
}

// Returns the index of the first character of `text` that passes `test`, or
// npos.
template <typename Test>
std::size_t findFirst(std::string_view text, Test test) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (test(text[i])) return i;
  }
  return std::string_view::npos;
}

// Returns `text` without the blanks and tabs at its start.
std::string_view dropLeadingBlanks(std::string_view text) {
  return dropLeading(text, isBlank);
}

// Returns `text` without the white space around it.
std::string_view trimWhiteSpace(std::string_view text) {
  return dropTrailing(dropLeading(text, isWhiteSpace), isWhiteSpace);
}

// The powers of ten a double holds exactly: 10^22 = 2^22 * 5^22, and 5^22
// is below 2^53.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Every whole number up to this one is exactly a double.
constexpr std::uint64_t kExactWholeLimit = std::uint64_t{1} << 53;
// Digits that a 64-bit whole number always holds.
constexpr std::size_t kSafeDigits = 19;
constexpr char kPoint = '.';
constexpr char kMinus = '-';

bool isDigit(char c) { return static_cast<unsigned>(c - '0') <= 9; }

// Reads a plain decimal from the start of `text`: an optional minus, then
// digits with at most one point among them, at least one of them a digit,
// the whole digits worth at most 2^53 and at most 19 of them (22 after the
// point would do). Both the digits and the power of ten are then exact
// doubles, and their one correctly rounded quotient is the double strtod
// gives, at a fraction of its cost. Returns the count of bytes read and sets
// `value`, or returns 0 when `text` does not start with such a decimal.
std::size_t readPlainDecimal(std::string_view text, double& value) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  const bool negative = p != end && *p == kMinus;
  if (negative) ++p;
  std::uint64_t digits = 0;
  // Two loops, the whole digits and the decimals, rather than one that asks
  // at every digit which side of the point it is on.
  const char* const wholeStart = p;
  for (; p != end && isDigit(*p); ++p) {
    digits = digits * 10 + static_cast<unsigned>(*p - '0');
  }
  auto digitCount = static_cast<std::size_t>(p - wholeStart);
  std::size_t decimals = 0;
  if (p != end && *p == kPoint) {
    const char* const decimalStart = ++p;
    for (; p != end && isDigit(*p); ++p) {
      digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
    decimals = static_cast<std::size_t>(p - decimalStart);
    digitCount += decimals;
  }
  // Unsigned arithmetic wraps, so a longer run of digits is merely caught
  // here rather than undefined.
  if (digitCount == 0 || digitCount > kSafeDigits ||
      digits > kExactWholeLimit) {
    return 0;
  }
  static_assert(kSafeDigits < kExactPowersOfTen.size());
  const double magnitude =
      static_cast<double>(digits) / kExactPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(p - begin);
}

// Returns the value of `text` when it is a plain decimal, as
// readPlainDecimal reads one, and nothing more; nothing otherwise.
std::optional<double> plainDecimal(std::string_view text) {
  double value = 0;
  if (readPlainDecimal(text, value) != text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<double> parseCoordinate(std::string_view text) {
  if (const std::optional<double> value = plainDecimal(text)) return value;
  // strtod reads up to a NUL, so it gets a terminated copy; a written
  // coordinate fits the string's own storage and costs no allocation.
  const std::string terminated(text);
  const char* const begin = terminated.c_str();
  const char* const end = begin + terminated.size();
  char* parsed = nullptr;
  const double value = std::strtod(begin, &parsed);
  if (parsed == begin) return std::nullopt;
  while (parsed != end &&
         std::isspace(static_cast<unsigned char>(*parsed)) != 0) {
    ++parsed;
  }
  // Overflow gives an infinity, so the finiteness test catches it too.
  if (parsed != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<PositionText> splitPosition(std::string_view line) {
  std::string_view rest = dropTrailing(dropLeadingBlanks(line), isBlank);

  const std::size_t longitudeEnd = findFirst(rest, isSeparator);
  if (longitudeEnd == 0 || longitudeEnd == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view longitude = rest.substr(0, longitudeEnd);
  rest = dropLeadingBlanks(rest.substr(longitudeEnd));
  if (!rest.empty() && rest.front() == kComma) {
    rest = dropLeadingBlanks(rest.substr(1));
  }
  if (rest.empty() || findFirst(rest, isSeparator) != std::string_view::npos) {
    return std::nullopt;
  }
  // A CR or form feed beside a number reads as part of it, but given back
  // with it, it would break the answer's line.
  return PositionText{trimWhiteSpace(longitude), trimWhiteSpace(rest)};
}

std::optional<PlainPosition> readPlainPosition(std::string_view line) {
  PlainPosition position;
  const std::size_t longitudeEnd = readPlainDecimal(line, position.longitude);
  if (longitudeEnd == 0) return std::nullopt;
  std::size_t latitudeStart = longitudeEnd;
  while (latitudeStart < line.size() && isBlank(line[latitudeStart])) {
    ++latitudeStart;
  }
  if (latitudeStart < line.size() && line[latitudeStart] == kComma) {
    ++latitudeStart;
    while (latitudeStart < line.size() && isBlank(line[latitudeStart])) {
      ++latitudeStart;
    }
  }
  if (latitudeStart == longitudeEnd) return std::nullopt;
  const std::string_view latitude = line.substr(latitudeStart);
  if (readPlainDecimal(latitude, position.latitude) != latitude.size() ||
      latitude.empty()) {
    return std::nullopt;
  }
  // On an edge the text decides which side the position lies on, and off
  // the globe it gets a warning: readPosition tells both.
  if (!(std::fabs(position.longitude) < LandCover::kEastEdge &&
        std::fabs(position.latitude) < LandCover::kNorthEdge)) {
    return std::nullopt;
  }
  position.text = {line.substr(0, longitudeEnd), latitude};
  return position;
}

std::optional<PlainPosition> readPlainCoordinates(std::string_view longitude,
                                                  std::string_view latitude) {
  PlainPosition position;
  if (longitude.empty() || latitude.empty() ||
      readPlainDecimal(longitude, position.longitude) != longitude.size() ||
      readPlainDecimal(latitude, position.latitude) != latitude.size()) {
    return std::nullopt;
  }
  // As readPlainPosition: the edges and beyond are readPosition's.
  if (!(std::fabs(position.longitude) < LandCover::kEastEdge &&
        std::fabs(position.latitude) < LandCover::kNorthEdge)) {
    return std::nullopt;
  }
  position.text = {longitude, latitude};
  return position;
}

bool isBlankLine(std::string_view line) {
  return dropLeadingBlanks(line).empty();
}

namespace {

// The texts exports write for a missing number, in lower case.
constexpr std::string_view kMissingValues[] = {"na", "n/a", "nan", "null",
                                               "none"};
constexpr std::string_view kWktPoint = "point";
constexpr std::string_view kWktEmpty = "empty";
constexpr std::string_view kWktDimensions[] = {"zm", "z", "m"};
constexpr char kOpening = '(';
constexpr char kClosing = ')';
constexpr char kPointChar = '.';

// Returns whether `text` starts with `word`, in any case; `word` is in
// lower case.
bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) {
      return false;
    }
  }
  return true;
}

// Returns `text` without the blanks and tabs around it.
std::string_view trimBlanks(std::string_view text) {
  return dropTrailing(dropLeadingBlanks(text), isBlank);
}

}  // namespace

bool isMissingValue(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return true;
  return std::any_of(std::begin(kMissingValues), std::end(kMissingValues),
                     [text](std::string_view missing) {
                       return text.size() == missing.size() &&
                              startsWithWord(text, missing);
                     });
}

WktPoint readWktPoint(std::string_view text) {
  WktPoint point;
  text = trimBlanks(text);
  if (isMissingValue(text)) {
    point.kind = WktPoint::Kind::kEmpty;
    return point;
  }
  if (!startsWithWord(text, kWktPoint)) return point;
  text = dropLeadingBlanks(text.substr(kWktPoint.size()));
  const auto* const dimensions = std::find_if(
      std::begin(kWktDimensions), std::end(kWktDimensions),
      [text](std::string_view d) { return startsWithWord(text, d); });
  if (dimensions != std::end(kWktDimensions)) {
    text = dropLeadingBlanks(text.substr(dimensions->size()));
  }
  if (startsWithWord(text, kWktEmpty) &&
      trimBlanks(text.substr(kWktEmpty.size())).empty()) {
    point.kind = WktPoint::Kind::kEmpty;
    return point;
  }
  if (text.empty() || text.front() != kOpening || text.back() != kClosing) {
    return point;
  }
  std::string_view rest = trimBlanks(text.substr(1, text.size() - 2));
  const std::size_t longitudeEnd = findFirst(rest, isBlank);
  if (longitudeEnd == 0 || longitudeEnd == std::string_view::npos) {
    return point;
  }
  const std::string_view longitude = rest.substr(0, longitudeEnd);
  rest = dropLeadingBlanks(rest.substr(longitudeEnd));
  const std::string_view latitude = rest.substr(0, findFirst(rest, isBlank));
  point.kind = WktPoint::Kind::kPoint;
  point.position = {longitude, latitude};
  return point;
}

std::string withDecimalPoint(std::string_view text) {
  std::string written(text);
  const std::size_t comma = written.find(kComma);
  if (comma != std::string::npos &&
      written.find(kComma, comma + 1) == std::string::npos &&
      written.find(kPointChar) == std::string::npos) {
    written[comma] = kPointChar;
  }
  return written;
}

}  // namespace terrain
