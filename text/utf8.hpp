#ifndef TERRAIN_TEXT_UTF8_HPP_
#define TERRAIN_TEXT_UTF8_HPP_

#include <cstddef>
#include <string_view>

namespace terrain {

// Returns the length of the valid UTF-8 sequence at `at` of `text`, or 0
// when none starts there: a lead byte, as many continuation bytes as it
// says, and none of the overlong forms, surrogates or code points past
// U+10FFFF. An ASCII byte is no sequence: it gives 0.
std::size_t utf8Length(std::string_view text, std::size_t at);

// Returns whether `byte` continues a UTF-8 character (10xxxxxx) rather
// than starting one.
inline bool continuesCharacter(char byte) {
  constexpr unsigned char kContinuationMask = 0xc0;
  constexpr unsigned char kContinuation = 0x80;
  return (static_cast<unsigned char>(byte) & kContinuationMask) ==
         kContinuation;
}

// Returns the longest start of `text` of at most `maxBytes` bytes that does
// not end inside a UTF-8 character: a text cut for a message then shows
// whole characters, never a lone part of one. Bytes that are no UTF-8 stay
// as they are, each a character of its own.
inline std::string_view characterPrefix(std::string_view text,
                                        std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // A character is at most 4 bytes: past 3 continuations, the bytes are
  // no UTF-8 and are cut where asked.
  constexpr std::size_t kMostContinuations = 3;
  std::size_t end = maxBytes;
  for (std::size_t back = 0;
       back < kMostContinuations && end > 0 && continuesCharacter(text[end]);
       ++back) {
    --end;
  }
  return text.substr(0, continuesCharacter(text[end]) ? maxBytes : end);
}

}  // namespace terrain

#endif  // TERRAIN_TEXT_UTF8_HPP_
