/*
 * Splits a column's name into lower-case words and judges from them which coordinate it names. The
 * axis decision counts the words found in the longitude and latitude lists, while the Darwin Core
 * check compares the whole name. No function keeps state, so they may be called in any order.
 */
#include "landcover/column_names.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace terrain {
namespace {

constexpr std::string_view kWordBreaks = "_- \t.";
constexpr std::string_view kDarwinCoreLongitude = "decimallongitude";
constexpr std::string_view kDarwinCoreLatitude = "decimallatitude";

// The cast matters because std::isupper is undefined for a negative char, which a UTF-8 byte can
// be.
bool isUpper(char c) {
  return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool isLower(char c) {
  return std::islower(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool isLongitudeName(std::string_view name) {
  return std::find(std::begin(kLongitudeNames), std::end(kLongitudeNames),
                   name) != std::end(kLongitudeNames);
}

bool isLatitudeName(std::string_view name) {
  return std::find(std::begin(kLatitudeNames), std::end(kLatitudeNames),
                   name) != std::end(kLatitudeNames);
}

std::vector<std::string> columnWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  // Skipping an empty word lets leading, trailing and doubled breaks add nothing.
  const auto endWord = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (kWordBreaks.find(c) != std::string_view::npos) {
      endWord();
      continue;
    }
    // Case is read from `name`, since `word` is already lowered; i > 0 keeps name[i - 1] in range.
    if (i > 0 && isUpper(c)) {
      const char before = name[i - 1];
      const bool afterLower = isLower(before);
      // The last capital of a run that starts a word: "GPS" | "Lat".
      const bool startsWordAfterCapitals =
          isUpper(before) && i + 1 < name.size() && isLower(name[i + 1]);
      if (afterLower || startsWordAfterCapitals) endWord();
    }
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // No break follows the last word, so it is added here.
  endWord();
  return words;
}

NameAxis axisOfWords(std::string_view name) {
  const std::vector<std::string> words = columnWords(name);
  const auto longitudes = std::count_if(
      words.begin(), words.end(),
      [](const std::string& word) { return isLongitudeName(word); });
  const auto latitudes = std::count_if(
      words.begin(), words.end(),
      [](const std::string& word) { return isLatitudeName(word); });
  // "lat_lon" counts one of each and "lon_lon" two longitudes, so both fall through to kNone.
  if (longitudes == 1 && latitudes == 0) return NameAxis::kLongitude;
  if (latitudes == 1 && longitudes == 0) return NameAxis::kLatitude;
  return NameAxis::kNone;
}

// With kNone, no name matches.
bool isDarwinCoreName(const std::string& name, NameAxis axis) {
  return (axis == NameAxis::kLongitude && name == kDarwinCoreLongitude) ||
         (axis == NameAxis::kLatitude && name == kDarwinCoreLatitude);
}

}  // namespace terrain
