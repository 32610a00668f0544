#include "landcover/extra_fields.hpp"

#include <algorithm>

#include "landcover/stream_answers.hpp"
#include "text/counted.hpp"
#include "text/fill.hpp"

namespace terrain {
namespace {

constexpr std::string_view kExtraFields =
    "%s with more fields than the header's %s: the class follows the extra "
    "fields there, not under the header's names\n";
constexpr std::string_view kExtraFieldsInPlace =
    "%s with more fields than the header's %s\n";
constexpr std::string_view kSplitDecimalComma =
    "a coordinate may be written with a decimal comma, which a comma "
    "between the fields splits in two: save the file with ';' between the "
    "fields, or with the coordinates quoted\n";

// The fields that the two coordinates, each split at a decimal comma, add.
constexpr std::size_t kSplitCoordinates = 2;

// Returns whether `text` is a whole number: digits, a sign before them
// allowed.
bool isWholeNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

}  // namespace

ExtraFields::ExtraFields(const CsvColumns& columns, char separator)
    : headerFields_(columns.headerFields),
      classInPlace_(columns.inPlace()),
      separator_(separator) {}

void ExtraFields::noteLonger(std::size_t fields,
                             const PositionText& coordinates) {
  ++records_;
  // Both coordinates split at a decimal comma make two fields more.
  wholeNumbers_ =
      wholeNumbers_ || (fields >= headerFields_ + kSplitCoordinates &&
                        isWholeNumber(coordinates.longitude) &&
                        isWholeNumber(coordinates.latitude));
}

void ExtraFields::say(ConsoleStreams& console, const CountedUnit& unit) const {
  if (records_ == 0) return;
  console.printError(console.named(
      fill(classInPlace_ ? kExtraFieldsInPlace : kExtraFields,
           {counted(records_, unit.one, unit.many),
            codeText(static_cast<std::int64_t>(headerFields_))})));
  if (wholeNumbers_ && separator_ == ',') {
    console.printError(console.named(kSplitDecimalComma));
  }
}

}  // namespace terrain
