#include "text/shell_words.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

#include "text/utf8.hpp"

namespace terrain {
namespace {

constexpr std::string_view kShellSafeCharacters = "_@%+=:,./-";
constexpr char kZshCommandPath = '=';
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kFirstNonAscii = 0x80;
// C1 controls as raw bytes, and U+0080 to U+009F as the byte after C2.
constexpr unsigned char kFirstNonC1 = 0xa0;
// The bits of a UTF-8 lead byte that are the code point's: the mask, shifted
// right by the sequence's length; and those of each continuation byte.
constexpr unsigned kLeadPayloadMask = 0x7f;
constexpr unsigned kContinuationBits = 6;
constexpr unsigned kContinuationPayload = 0x3f;
constexpr unsigned kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0xf;

bool isShellSafe(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
         (u >= 'A' && u <= 'Z') ||
         kShellSafeCharacters.find(c) != std::string_view::npos;
}

// One character of a text as a terminal would take it: its bytes, and
// whether it is a control character, which must never reach a terminal raw.
struct Piece {
  std::size_t length;
  bool control;
};

// Returns the code point that `sequence`, a valid UTF-8 sequence, writes.
char32_t codePoint(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence.front());
  const std::string_view continuation = sequence.substr(1);
  return std::accumulate(
      continuation.begin(), continuation.end(),
      char32_t{lead & (kLeadPayloadMask >> sequence.size())},
      [](char32_t point, char c) {
        return (point << kContinuationBits) |
               (static_cast<unsigned char>(c) & kContinuationPayload);
      });
}

// The code points that are no control character to a terminal but change
// what it shows around them, unseen: Unicode's format characters (soft
// hyphen, the bidirectional controls that reorder a line, zero-width
// characters, tags) and the line and paragraph separators, which some
// viewers break a line at. Ranges, first and last, in order.
constexpr std::pair<char32_t, char32_t> kUnseenPoints[] = {
    {0xad, 0xad},       {0x600, 0x605},     {0x61c, 0x61c},
    {0x6dd, 0x6dd},     {0x70f, 0x70f},     {0x890, 0x891},
    {0x8e2, 0x8e2},     {0x180e, 0x180e},   {0x200b, 0x200f},
    {0x2028, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},
    {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
    {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
};

bool isUnseen(char32_t point) {
  return std::any_of(std::begin(kUnseenPoints), std::end(kUnseenPoints),
                     [point](const std::pair<char32_t, char32_t>& range) {
                       return point >= range.first && point <= range.second;
                     });
}

// Returns the character at `at` of `text`. A control character is a byte
// below 0x20 or 0x7f; a C1 control, U+0080 to U+009F, as UTF-8 (C2 80 to
// C2 9F); a format character or a line or paragraph separator as UTF-8
// (kUnseenPoints); or a byte 0x80 to 0x9F that is no part of a valid UTF-8
// sequence, which terminals set to a Latin charset take for a C1 control.
// Other valid UTF-8 is one character, and any other byte stands alone.
Piece pieceAt(std::string_view text, std::size_t at) {
  const auto u = static_cast<unsigned char>(text[at]);
  if (u < kFirstPrintable || u == kDelete) return {1, true};
  if (u < kFirstNonAscii) return {1, false};
  const std::size_t length = utf8Length(text, at);
  if (length == 0) return {1, u < kFirstNonC1};
  const char32_t point = codePoint(text.substr(at, length));
  return {length, point < kFirstNonC1 || isUnseen(point)};
}

// Returns true when `text` holds a control character (see pieceAt).
bool hasControl(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Piece piece = pieceAt(text, at);
    if (piece.control) return true;
    at += piece.length;
  }
  return false;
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

// Appends `byte` as \xHH, and starts a new $'...' part when a hex digit
// follows at `next` of `arg`: shells differ in how many digits \x takes,
// and join the parts back into one word.
void appendHexEscape(std::string& word, unsigned char byte,
                     std::string_view arg, std::size_t next) {
  word += "\\x";
  word += kHexDigits[byte >> kNibbleBits];
  word += kHexDigits[byte & kNibbleMask];
  if (next < arg.size() && isHexDigit(arg[next])) word += "'$'";
}

std::string dollarQuoted(std::string_view arg) {
  std::string word = "$'";
  for (std::size_t i = 0; i < arg.size();) {
    switch (arg[i]) {
      case '\n':
        word += "\\n";
        ++i;
        continue;
      case '\t':
        word += "\\t";
        ++i;
        continue;
      case '\r':
        word += "\\r";
        ++i;
        continue;
      case '\'':
        word += "\\'";
        ++i;
        continue;
      case '\\':
        word += "\\\\";
        ++i;
        continue;
      default:
        break;
    }
    const Piece piece = pieceAt(arg, i);
    if (!piece.control) {
      word.append(arg, i, piece.length);
      i += piece.length;
      continue;
    }
    for (const std::size_t end = i + piece.length; i < end; ++i) {
      appendHexEscape(word, static_cast<unsigned char>(arg[i]), arg, i + 1);
    }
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
  if (hasControl(arg)) return dollarQuoted(arg);
  return singleQuoted(arg);
}

std::string displayWord(std::string_view text) {
  if (!hasControl(text)) return std::string(text);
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
