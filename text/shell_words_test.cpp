#include "text/shell_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terrain {
namespace {

TEST(ShellCommandLineTest, QuotesWhatAShellWouldSplitOrExpand) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case kCases[] = {
      {{"./construct", "work/", "out/", "452528"},
       "./construct work/ out/ 452528"},
      {{"a b", ""}, "'a b' ''"},
      {{"it's"}, "'it'\\''s'"},
      {{"x;rm -rf y", "$(id)", "`id`", "a*b"},
       "'x;rm -rf y' '$(id)' '`id`' 'a*b'"},
      {{"-_@%+=:,./"}, "-_@%+=:,./"},
      {{"caf\xc3\xa9"}, "'caf\xc3\xa9'"},
      // zsh takes a leading "=" for a command's path, and shells a leading
      // "~" for a home directory.
      {{"=ls", "a=b", "~", "~root/x", "a=~b"},
       "'=ls' a=b '~' '~root/x' 'a=~b'"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(shellCommandLine(c.args), c.line);
  }
}

TEST(ShellWordTest, ControlCharactersTakeTheDollarQuoteForm) {
  struct Case {
    std::string arg;
    const char* word;
  };
  const Case kCases[] = {
      {"o\n[Finished successfully]\nx", "$'o\\n[Finished successfully]\\nx'"},
      {"a\tb\rc", "$'a\\tb\\rc'"},
      {"it's\n", "$'it\\'s\\n'"},
      {"back\\slash\n", "$'back\\\\slash\\n'"},
      {std::string("\x01z", 2), "$'\\x01z'"},
      {"\x1b[0m\x7f", "$'\\x1b[0m\\x7f'"},
      // A hex digit right after \xHH starts a new part: shells differ in
      // how many digits \x takes.
      {"\x01"
       "abc",
       "$'\\x01'$'abc'"},
      {"\x1f"
       "9",
       "$'\\x1f'$'9'"},
      {"$(id) `id` \"q\"\n", "$'$(id) `id` \"q\"\\n'"},
      {"caf\xc3\xa9\n", "$'caf\xc3\xa9\\n'"},
      // C1 controls: CSI (U+009B) in UTF-8, and raw, byte by byte.
      {"x\xc2\x9b"
       "2J",
       "$'x\\xc2\\x9b'$'2J'"},
      {"\x9b"
       "2J",
       "$'\\x9b'$'2J'"},
      {"\xc2\x85z\xc2\xa0", "$'\\xc2\\x85z\xc2\xa0'"},
      // Format characters and separators change unseen how the line
      // shows: a soft hyphen, a right-to-left override, a zero-width
      // space, a byte order mark, the line separator and a tag.
      {"a\xc2\xad", "$'a\\xc2\\xad'"},
      {"x\xe2\x80\xaey", "$'x\\xe2\\x80\\xaey'"},
      {"\xe2\x80\x8b", "$'\\xe2\\x80\\x8b'"},
      {"\xef\xbb\xbfid", "$'\\xef\\xbb\\xbfid'"},
      {"\xe2\x80\xa8", "$'\\xe2\\x80\\xa8'"},
      {"\xf3\xa0\x80\x81", "$'\\xf3\\xa0\\x80\\x81'"},
      // Beside them, other characters of the same blocks stay raw: an
      // en dash, a right single quote, an ideographic space.
      {"\xe2\x80\x93\xe2\x80\x99\xe3\x80\x80\n",
       "$'\xe2\x80\x93\xe2\x80\x99\xe3\x80\x80\\n'"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(shellWord(c.arg), c.word);
  }
}

TEST(DisplayWordTest, OnlyControlCharactersAreQuoted) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case kCases[] = {
      {"work dir/DEM-3", "work dir/DEM-3"},
      {"it's $HOME", "it's $HOME"},
      {"", ""},
      {"w\nx", "$'w\\nx'"},
      {"\x1b]0;title\x07", "$'\\x1b]0;title\\x07'"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"1 2\r", "$'1 2\\r'"},
      {std::string("1\0 2", 4), "$'1\\x00 2'"},
      {"a,\"b\nc\"", "$'a,\"b\\nc\"'"},
      // Other UTF-8 stays whole, whatever its continuation bytes; so do
      // bytes of other charsets (Latin-1 e acute).
      {"\xe2\x82\xac \xf0\x9f\x97\xba \xc2\xa0",
       "\xe2\x82\xac \xf0\x9f\x97\xba \xc2\xa0"},
      {"caf\xe9", "caf\xe9"},
      {"\xc2\x9b[2J", "$'\\xc2\\x9b[2J'"},
      {"\xc2\x80\xc2\x9f", "$'\\xc2\\x80\\xc2\\x9f'"},
      // Bytes 0x80 to 0x9F outside valid UTF-8: after an overlong lead, a
      // surrogate's, in a cut-off sequence, or alone.
      {"\xe0\x80\x9b", "$'\xe0\\x80\\x9b'"},
      {"\xed\xa0\x80", "$'\xed\xa0\\x80'"},
      {"\xe2\x82", "$'\xe2\\x82'"},
      {"a\x85", "$'a\\x85'"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(displayWord(c.text), c.shown) << c.text;
  }
}

TEST(DisplayWordTest, InvisibleFormatCharactersAreEscaped) {
  struct Case {
    const char* name;
    std::string text;
    const char* shown;
  };
  const Case kCases[] = {
      {"right-to-left override", "lon\xe2\x80\xae", "$'lon\\xe2\\x80\\xae'"},
      {"left-to-right embedding", "\xe2\x80\xaax", "$'\\xe2\\x80\\xaax'"},
      {"first isolate", "\xe2\x81\xa6", "$'\\xe2\\x81\\xa6'"},
      {"pop isolate", "\xe2\x81\xa9", "$'\\xe2\\x81\\xa9'"},
      {"zero-width space",
       "a\xe2\x80\x8b"
       "z",
       "$'a\\xe2\\x80\\x8bz'"},
      {"right-to-left mark", "\xe2\x80\x8f", "$'\\xe2\\x80\\x8f'"},
      {"word joiner", "\xe2\x81\xa0", "$'\\xe2\\x81\\xa0'"},
      {"Arabic letter mark", "\xd8\x9c", "$'\\xd8\\x9c'"},
      {"byte order mark", "x\xef\xbb\xbf", "$'x\\xef\\xbb\\xbf'"},
      // Their neighbours are visible characters, and stay.
      {"hyphen", "\xe2\x80\x90", "\xe2\x80\x90"},
      {"narrow no-break space", "\xe2\x80\xaf", "\xe2\x80\xaf"},
      {"invisible plus's neighbour", "\xe2\x81\xa5", "\xe2\x81\xa5"},
      {"Arabic semicolon", "\xd8\x9b", "\xd8\x9b"},
      {"a character before the BOM", "\xef\xbb\xbe", "\xef\xbb\xbe"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(displayWord(c.text), c.shown) << c.name;
  }
}

TEST(ShellWordTest, EveryByteButNulStaysOnOneLine) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string arg = "a" + std::string(1, static_cast<char>(byte)) + "b";
    const std::string word = shellWord(arg);
    EXPECT_EQ(word.find('\n'), std::string::npos) << "byte " << byte;
    EXPECT_EQ(word.find('\r'), std::string::npos) << "byte " << byte;
  }
}

// Returns true when `shown` holds a byte a terminal takes as a control:
// below 0x20, 0x7f, a raw 0x80 to 0x9F outside valid UTF-8 (checked as
// the byte after C2, or after no lead byte at all), or U+0080 to U+009F.
bool holdsControl(const std::string& shown) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto u = static_cast<unsigned char>(shown[i]);
    const auto before = i == 0 ? 0 : static_cast<unsigned char>(shown[i - 1]);
    if (u < 0x20 || u == 0x7f) return true;
    if (u >= 0x80 && u < 0xa0 && (before < 0xc0 || before == 0xc2)) {
      return true;
    }
  }
  return false;
}

TEST(DisplayWordTest, NoCharacterShownIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_FALSE(holdsControl(displayWord("a" + one + "b"))) << "byte " << byte;
    EXPECT_FALSE(holdsControl(displayWord("a\xc2" + one + "b")))
        << "C2 then byte " << byte;
  }
}

}  // namespace
}  // namespace terrain
