#include "text/shell_words.hpp"

#include <algorithm>
#include <iterator>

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

// Returns the length of the valid UTF-8 sequence at `at` of `text`, or 0
// when none starts there: a lead byte, as many continuation bytes as it
// says, and none of the overlong forms, surrogates or code points past
// U+10FFFF.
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

// The invisible characters that change how a terminal shows the text around
// them: the Arabic letter mark, the zero-width characters and direction
// marks, the direction embeddings and overrides, the word joiner and
// invisible operators, the direction isolates, and the byte order mark (a
// zero-width no-break space anywhere but at the start of a file).
struct CodeRange {
  char32_t first;
  char32_t last;
};
constexpr CodeRange kFormatCharacters[] = {
    {0x061c, 0x061c}, {0x200b, 0x200f}, {0x202a, 0x202e},
    {0x2060, 0x2064}, {0x2066, 0x2069}, {0xfeff, 0xfeff},
};
constexpr unsigned kContinuationBits = 6;
constexpr unsigned char kContinuationMask = 0x3f;
constexpr unsigned char kTwoByteLeadMask = 0x1f;
constexpr unsigned char kThreeByteLeadMask = 0x0f;

// Returns the code point of `sequence`, a valid two- or three-byte UTF-8
// sequence; 0 for a longer one, which names no format character.
char32_t codePoint(std::string_view sequence) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(sequence[i]);
  };
  const std::size_t length = sequence.size();
  if (length == 2) {
    return (static_cast<char32_t>(byte(0) & kTwoByteLeadMask)
            << kContinuationBits) |
           (byte(1) & kContinuationMask);
  }
  if (length == 3) {
    return (static_cast<char32_t>(byte(0) & kThreeByteLeadMask)
            << (2 * kContinuationBits)) |
           (static_cast<char32_t>(byte(1) & kContinuationMask)
            << kContinuationBits) |
           (byte(2) & kContinuationMask);
  }
  return 0;
}

bool isFormatCharacter(char32_t code) {
  return std::any_of(std::begin(kFormatCharacters), std::end(kFormatCharacters),
                     [code](const CodeRange& range) {
                       return code >= range.first && code <= range.last;
                     });
}

// Returns the character at `at` of `text`. A control character is a byte
// below 0x20 or 0x7f; a C1 control, U+0080 to U+009F, as UTF-8 (C2 80 to
// C2 9F); or a byte 0x80 to 0x9F that is no part of a valid UTF-8
// sequence, which terminals set to a Latin charset take for a C1 control;
// and, shown escaped as control characters are, a format character (see
// kFormatCharacters). Other valid UTF-8 is one character, and any other
// byte stands alone.
Piece pieceAt(std::string_view text, std::size_t at) {
  const auto u = static_cast<unsigned char>(text[at]);
  if (u < kFirstPrintable || u == kDelete) return {1, true};
  if (u < kFirstNonAscii) return {1, false};
  const std::size_t length = utf8Length(text, at);
  if (length == 0) return {1, u < kFirstNonC1};
  const bool c1 = u == kTwoByteLead &&
                  static_cast<unsigned char>(text[at + 1]) < kFirstNonC1;
  return {length, c1 || isFormatCharacter(codePoint(text.substr(at, length)))};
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
