#ifndef TERRAIN_LANDCOVER_ANSWER_ENDS_HPP_
#define TERRAIN_LANDCOVER_ANSWER_ENDS_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/landcover.hpp"

namespace terrain {

// What an answer adds after the position it answers, "<separator><code>
// <separator><name><line end>", for each code a cell can hold and for
// LandCover::kNoValue, made once, and also in slots of one size: the end of
// an answer is then one copy of a fixed size, which the compiler makes a
// few moves, instead of a conversion to digits and four copies.
class AnswerEnds {
 public:
  // The bytes of a slot: far more than the longest end, under 50 bytes.
  static constexpr std::size_t kSlotBytes = 64;

  // Makes the ends of the answers for `separator` and `lineEnd`.
  AnswerEnds(std::string_view separator, std::string_view lineEnd);

  // Returns the end of the answer `value` (LandCover::kNoValue..255).
  std::string_view of(std::int32_t value) const {
    return ends_[slotIndex(value)];
  }

  // Returns kSlotBytes bytes that start with the end of the answer `value`
  // when it fits in them, as it does for every legend name.
  const char* slot(std::int32_t value) const {
    return &slots_[slotIndex(value) * kSlotBytes];
  }

 private:
  static constexpr std::int32_t kLastCode = 255;
  static constexpr std::size_t kCodes = kLastCode - LandCover::kNoValue + 1;

  static std::size_t slotIndex(std::int32_t value) {
    return static_cast<std::size_t>(value - LandCover::kNoValue);
  }

  std::array<std::string, kCodes> ends_;
  std::vector<char> slots_;
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_ANSWER_ENDS_HPP_
