#include "tile_batch/sweep_start.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "bucket/bucket.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kRefusalPrefix = "tile_batch: ";
constexpr std::string_view kNotANumber = "not a decimal number";
constexpr std::string_view kOutOfRange = "too large for a bucket index";
constexpr std::string_view kNotInGrid = "not a bucket of the grid";
constexpr std::string_view kOutsideSweep =
    "a bucket the sweep never visits (it runs from bucket 452528, latitude "
    "68.75, to the pole)";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

StartRefusal seekStart(std::string_view text, SweepWalk& walk) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
    return StartRefusal::kNotANumber;
  }
  std::uint64_t value = 0;
  const std::from_chars_result end =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (end.ec == std::errc::result_out_of_range ||
      value > static_cast<std::uint64_t>(Bucket::kLargestIndex)) {
    return StartRefusal::kOutOfRange;
  }
  const auto index = static_cast<long>(value);
  if (!Bucket::fromIndex(index)) return StartRefusal::kNotInGrid;
  for (; !walk.done(); walk.advance()) {
    if (walk.bucket().index() == index) return StartRefusal::kNone;
  }
  return StartRefusal::kOutsideSweep;
}

std::string refusalLine(std::string_view text, StartRefusal refusal,
                        std::string_view option) {
  std::string line(kRefusalPrefix);
  line += option;
  line += ' ';
  line += shellWord(text);
  line += ": ";
  switch (refusal) {
    case StartRefusal::kNotANumber:
      line += kNotANumber;
      break;
    case StartRefusal::kOutOfRange:
      line += kOutOfRange;
      break;
    case StartRefusal::kNotInGrid:
      line += kNotInGrid;
      break;
    case StartRefusal::kOutsideSweep:
    case StartRefusal::kNone:
      line += kOutsideSweep;
      break;
  }
  return line;
}

}  // namespace terrain
