#include "landcover/answer_ends.hpp"

#include <algorithm>
#include <cstring>

#include "landcover/stream_answers.hpp"

namespace terrain {

AnswerEnds::AnswerEnds(std::string_view separator, std::string_view lineEnd)
    : slots_(kCodes * kSlotBytes) {
  for (std::int32_t value = LandCover::kNoValue; value <= kLastCode; ++value) {
    std::string& text = ends_[slotIndex(value)];
    text = separator;
    text += codeText(value);
    text += separator;
    text += LandCover::legendName(value);
    text += lineEnd;
    std::memcpy(&slots_[slotIndex(value) * kSlotBytes], text.data(),
                std::min(text.size(), kSlotBytes));
  }
}

}  // namespace terrain
