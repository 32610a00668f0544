#include "landcover/position_text.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace terrain {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kSeparators = " \t,";
constexpr char kComma = ',';
// What strtod skips before a number in the C locale, and parseCoordinate
// after it too.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Returns `text` without the blanks and tabs at its start.
std::string_view dropLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view{}
                                         : text.substr(start);
}

// Returns `text` without the white space around it.
std::string_view trimWhiteSpace(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kWhiteSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kWhiteSpace) - start + 1);
}

}  // namespace

std::optional<double> parseCoordinate(std::string_view text) {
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
  std::string_view rest = dropLeadingBlanks(line);
  const std::size_t trimmed = rest.find_last_not_of(kBlanks);
  rest = rest.substr(0, trimmed == std::string_view::npos ? 0 : trimmed + 1);

  const std::size_t longitudeEnd = rest.find_first_of(kSeparators);
  if (longitudeEnd == 0 || longitudeEnd == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view longitude = rest.substr(0, longitudeEnd);
  rest = dropLeadingBlanks(rest.substr(longitudeEnd));
  if (!rest.empty() && rest.front() == kComma) {
    rest = dropLeadingBlanks(rest.substr(1));
  }
  if (rest.empty() ||
      rest.find_first_of(kSeparators) != std::string_view::npos) {
    return std::nullopt;
  }
  // A CR or form feed beside a number reads as part of it, but given back
  // with it, it would break the answer's line.
  return PositionText{trimWhiteSpace(longitude), trimWhiteSpace(rest)};
}

bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(kBlanks) == std::string_view::npos;
}

}  // namespace terrain
