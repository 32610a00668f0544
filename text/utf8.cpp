#include "text/utf8.hpp"

namespace terrain {
namespace {

// UTF-8: the lead bytes of two-, three- and four-byte sequences (C0 and C1
// only ever begin overlong forms), the range of continuation bytes, and the
// narrower ranges of the byte after the leads that would otherwise allow
// an overlong form, a surrogate or a code point past U+10FFFF.
constexpr unsigned char kTwoByteLead = 0xc2;
constexpr unsigned char kThreeByteLead = 0xe0;
constexpr unsigned char kSurrogateLead = 0xed;
constexpr unsigned char kFourByteLead = 0xf0;
constexpr unsigned char kLastLead = 0xf4;
constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xbf;
constexpr unsigned char kNoOverlongThree = 0xa0;
constexpr unsigned char kBelowSurrogates = 0x9f;
constexpr unsigned char kNoOverlongFour = 0x90;
constexpr unsigned char kBelowPastUnicode = 0x8f;

}  // namespace

std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned char low = kContinuationLow;
  unsigned char high = kContinuationHigh;
  if (lead >= kTwoByteLead && lead < kThreeByteLead) {
    length = 2;
  } else if (lead >= kThreeByteLead && lead < kFourByteLead) {
    length = 3;
    if (lead == kThreeByteLead) low = kNoOverlongThree;
    if (lead == kSurrogateLead) high = kBelowSurrogates;
  } else if (lead >= kFourByteLead && lead <= kLastLead) {
    length = 4;
    if (lead == kFourByteLead) low = kNoOverlongFour;
    if (lead == kLastLead) high = kBelowPastUnicode;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto u = static_cast<unsigned char>(text[at + i]);
    if (u < (i == 1 ? low : kContinuationLow) ||
        u > (i == 1 ? high : kContinuationHigh)) {
      return 0;
    }
  }
  return length;
}

}  // namespace terrain
