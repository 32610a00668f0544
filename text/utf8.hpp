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

}  // namespace terrain

#endif  // TERRAIN_TEXT_UTF8_HPP_
