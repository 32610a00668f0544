#ifndef TERRAIN_TEXT_CHARACTER_PREFIX_HPP_
#define TERRAIN_TEXT_CHARACTER_PREFIX_HPP_

#include <cstddef>
#include <string_view>

namespace terrain {

// Returns the longest start of `text` of at most `maxBytes` bytes that does
// not end inside a UTF-8 character: a text cut for a message then shows
// whole characters, never a lone part of one. Bytes that are no UTF-8 stay
// as they are, each a character of its own.
inline std::string_view characterPrefix(std::string_view text,
                                        std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The bytes that continue a character are 10xxxxxx.
  constexpr unsigned char kContinuationMask = 0xc0;
  constexpr unsigned char kContinuation = 0x80;
  // A character is at most 4 bytes: past 3 continuations, the bytes are
  // no UTF-8 and are cut where asked.
  constexpr std::size_t kMostContinuations = 3;
  std::size_t end = maxBytes;
  for (std::size_t back = 0; back < kMostContinuations && end > 0 &&
                             (static_cast<unsigned char>(text[end]) &
                              kContinuationMask) == kContinuation;
       ++back) {
    --end;
  }
  const bool continues = (static_cast<unsigned char>(text[end]) &
                          kContinuationMask) == kContinuation;
  return text.substr(0, continues ? maxBytes : end);
}

}  // namespace terrain

#endif  // TERRAIN_TEXT_CHARACTER_PREFIX_HPP_
