#ifndef TERRAIN_TEXT_SHELL_WORDS_HPP_
#define TERRAIN_TEXT_SHELL_WORDS_HPP_

#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// Returns `arg` as one shell word that bash, zsh, ksh and POSIX.1-2024
// shells read back as exactly `arg`, always on one line:
// - letters, digits and "_@%+=:,./-" alone (and not empty) stay bare,
//   unless the first is "=", which zsh expands as a command's path;
// - an argument holding a control character (a byte below 0x20, 0x7f, a
//   C1 control U+0080 to U+009F in UTF-8, a byte 0x80 to 0x9F outside
//   valid UTF-8, or an invisible format character: a direction mark,
//   embedding, override or isolate, a zero-width character or a byte order
//   mark) takes the $'...' form, with \n, \t, \r, \', \\ and \xHH escapes,
//   one \xHH for each byte of such a character; other valid UTF-8 and other
//   bytes stay as they are;
// - anything else is put in single quotes, a quote inside as '\''.
std::string shellWord(std::string_view arg);

// Returns `text` as it is when it holds no control or format character, and
// otherwise in the $'...' form of shellWord(), so that a path or an argument
// quoted in a message never carries a line break, a terminal escape or a
// mark that makes the message read backwards.
std::string displayWord(std::string_view text);

// Returns `args` as one command line of shellWord()s separated by blanks.
std::string shellCommandLine(const std::vector<std::string>& args);

}  // namespace terrain

#endif  // TERRAIN_TEXT_SHELL_WORDS_HPP_
