#include "tile_batch/sweep_start.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "bucket/bucket.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view refusalReason(StartRefusal refusal) {
  switch (refusal) {
    case StartRefusal::kNotANumber:
      return "not a decimal number";
    case StartRefusal::kOutOfRange:
      return "too large for a bucket index";
    case StartRefusal::kNotInGrid:
      return "not a bucket of the grid";
    case StartRefusal::kOutsideSweep:
    case StartRefusal::kNone:
      break;
  }
  return "a bucket the sweep never visits (it runs from bucket 452528, "
         "latitude 68.75, to the pole)";
}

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
  return "tile_batch: " + std::string(option) + " " + shellWord(text) + ": " +
         std::string(refusalReason(refusal));
}

}  // namespace terrain
