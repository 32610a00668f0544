/*
 * Runs characterPrefix over a table of texts and byte limits, comparing each cut with the expected
 * prefix.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

namespace terrain {
namespace {

TEST(CharacterPrefixTest, CutsAtTheLastWholeCharacter) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t maxBytes;
    std::string_view prefix;
  };
  // With limit 3 in the 4-byte character, the cut steps back over three continuation bytes to the
  // lead at 0, so nothing is left; in the run of continuation bytes three steps from 4 still find
  // one, so the cut returns to 4.
  const Case kCases[] = {
      {"short enough", "abc", 3, "abc"},
      {"ASCII", "abcdef", 4, "abcd"},
      {"inside a 2-byte character", "a\xc3\xa9z", 2, "a"},
      {"after a 2-byte character", "a\xc3\xa9z", 3, "a\xc3\xa9"},
      {"before a 3-byte character", "ab\xe2\x80\xaez", 2, "ab"},
      {"inside a 3-byte character", "ab\xe2\x80\xaez", 4, "ab"},
      {"inside a 4-byte character", "\xf0\x9f\x98\x80!", 3, ""},
      {"after a 4-byte character", "\xf0\x9f\x98\x80!", 4, "\xf0\x9f\x98\x80"},
      // No UTF-8: cut where asked.
      {"a run of continuation bytes", "\x80\x80\x80\x80\x80\x80", 4,
       "\x80\x80\x80\x80"},
      {"nothing asked", "\xc3\xa9", 0, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(characterPrefix(c.text, c.maxBytes), c.prefix) << c.name;
  }
}

}  // namespace
}  // namespace terrain
