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
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(displayWord(c.text), c.shown) << c.text;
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

TEST(DisplayWordTest, NoByteShownIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string shown =
        displayWord("a" + std::string(1, static_cast<char>(byte)) + "b");
    for (const char c : shown) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u != 0x7f) << "byte " << byte;
    }
  }
}

}  // namespace
}  // namespace terrain
