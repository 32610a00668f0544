#include "text/shell_words.hpp"

#include <algorithm>

namespace terrain {
namespace {

constexpr std::string_view kShellSafeCharacters = "_@%+=:,./-";
constexpr char kZshCommandPath = '=';
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0xf;

bool isShellSafe(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
         (u >= 'A' && u <= 'Z') ||
         kShellSafeCharacters.find(c) != std::string_view::npos;
}

bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < kFirstPrintable || u == kDelete;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

std::string singleQuoted(std::string_view arg) {
  std::string word = "'";
  for (const char c : arg) {
    // A single quote cannot stand inside single quotes: close, escape, reopen.
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string dollarQuoted(std::string_view arg) {
  std::string word = "$'";
  for (std::size_t i = 0; i < arg.size(); ++i) {
    const char c = arg[i];
    switch (c) {
      case '\n':
        word += "\\n";
        continue;
      case '\t':
        word += "\\t";
        continue;
      case '\r':
        word += "\\r";
        continue;
      case '\'':
        word += "\\'";
        continue;
      case '\\':
        word += "\\\\";
        continue;
      default:
        break;
    }
    if (!isControl(c)) {
      word += c;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    word += "\\x";
    word += kHexDigits[u >> kNibbleBits];
    word += kHexDigits[u & kNibbleMask];
    // Shells differ in how many hex digits \x takes; a digit right after
    // the escape goes into a new $'...' part, which the shell joins on.
    if (i + 1 < arg.size() && isHexDigit(arg[i + 1])) word += "'$'";
  }
  return word + "'";
}

}  // namespace

std::string shellWord(std::string_view arg) {
  // zsh reads a word starting with "=" as the path of the command named by
  // the rest; "~" is not shell-safe, so a word starting with it is quoted.
  if (!arg.empty() && arg.front() != kZshCommandPath &&
      std::all_of(arg.begin(), arg.end(), isShellSafe)) {
    return std::string(arg);
  }
  if (std::any_of(arg.begin(), arg.end(), isControl)) return dollarQuoted(arg);
  return singleQuoted(arg);
}

std::string displayWord(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), isControl)) {
    return std::string(text);
  }
  return dollarQuoted(text);
}

std::string shellCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += shellWord(arg);
  }
  return line;
}

}  // namespace terrain
