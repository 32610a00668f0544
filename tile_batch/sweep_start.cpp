#include "tile_batch/sweep_start.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "bucket/bucket.hpp"
#include "tile_batch/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kRefusalPrefix = "tile_batch: ";
constexpr std::string_view kNotANumber = "not a decimal number";
constexpr std::string_view kOutOfRange = "too large for a bucket index";
constexpr std::string_view kNotInGrid = "not a bucket of the grid";
constexpr std::string_view kOutsideSweep =
    "a bucket the sweep never visits (it runs from bucket 452528, latitude "
    "68.75, to the pole)";

// The widest field values of a packed index, and the largest index.
constexpr long kFieldMask = 7;
constexpr long kLatitudeMask = 0xff;
constexpr long kLargestIndex = (2L * Bucket::kLonOffset << Bucket::kLonShift) |
                               (2L * Bucket::kLatOffset << Bucket::kLatShift) |
                               (kFieldMask << Bucket::kYShift) | kFieldMask;
constexpr double kHalf = 0.5;
constexpr double kWidestNarrowSpan = 1.0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns true when some bucket of the grid has `index` as its packed index:
// the bucket placed at the centre of the cell the fields name is the one
// they name.
bool isGridBucket(long index) {
  if (index > kLargestIndex) return false;
  const long lon = (index >> Bucket::kLonShift) - Bucket::kLonOffset;
  const long lat =
      (index >> Bucket::kLatShift & kLatitudeMask) - Bucket::kLatOffset;
  const long y = index >> Bucket::kYShift & kFieldMask;
  const long x = index >> Bucket::kXShift & kFieldMask;
  const double latitude = static_cast<double>(lat) +
                          (static_cast<double>(y) + kHalf) * Bucket::kHeight;
  // Columns are as wide as the band's span up to one degree; a wider bucket
  // has only column 0, and its cell is found from any point of its first
  // degree.
  const double column = std::min(bucketSpan(latitude), kWidestNarrowSpan);
  const double longitude =
      static_cast<double>(lon) + (static_cast<double>(x) + kHalf) * column;
  return Bucket(longitude, latitude).index() == index;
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
      value > static_cast<std::uint64_t>(kLargestIndex)) {
    return StartRefusal::kOutOfRange;
  }
  const auto index = static_cast<long>(value);
  if (!isGridBucket(index)) return StartRefusal::kNotInGrid;
  for (; !walk.done(); walk.advance()) {
    if (walk.bucket().index() == index) return StartRefusal::kNone;
  }
  return StartRefusal::kOutsideSweep;
}

std::string refusalLine(std::string_view option, std::string_view text,
                        StartRefusal refusal) {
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
