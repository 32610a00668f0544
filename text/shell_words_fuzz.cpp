// Fuzz target of the shell quoting: every byte string, quoted by shellWord,
// and every list of them, joined by shellCommandLine, reads back as exactly
// those bytes through a small model of how a POSIX.1-2024 shell reads quoted
// words, and neither they nor displayWord's form of the text hold a control
// character, a format character or a line or paragraph separator raw.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fuzz_property.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

using testing_support::fuzzExpect;

// The bytes a shell takes as themselves outside quotes, in any word: those
// of no expansion, no pattern, no operator and no quoting.
constexpr std::string_view kBareBytes =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "_@%+=:,./-";
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
constexpr unsigned kHexBase = 16;
constexpr unsigned kByteLimit = 0x100;

// Returns the value of the hexadecimal digit `c`.
unsigned hexValue(char c) {
  // Upper case digits follow the lower case ones in kHexDigits.
  const std::size_t at = kHexDigits.find(c);
  return static_cast<unsigned>(
      at < kHexBase ? at : at - (kHexDigits.size() - kHexBase));
}

// Reads the $'...' text that starts at `at` of `line`, just after "$'", into
// `word`; returns where it ends, after its closing quote, or nothing for a
// form the model does not take. A \x escape takes every hex digit after it,
// as the greediest shell does, so that the quoting must never rely on a
// shell stopping after two.
std::optional<std::size_t> readDollarQuoted(std::string_view line,
                                            std::size_t at, std::string& word) {
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '\'') return at;
    if (c != '\\') {
      word += c;
      continue;
    }
    if (at == line.size()) return std::nullopt;
    const char escaped = line[at++];
    switch (escaped) {
      case 'n':
        word += '\n';
        break;
      case 't':
        word += '\t';
        break;
      case 'r':
        word += '\r';
        break;
      case '\'':
      case '\\':
      case '"':
        word += escaped;
        break;
      case 'x': {
        unsigned value = 0;
        const std::size_t start = at;
        while (at < line.size() &&
               kHexDigits.find(line[at]) != std::string_view::npos) {
          value = value * kHexBase + hexValue(line[at++]);
          if (value >= kByteLimit) return std::nullopt;
        }
        if (at == start) return std::nullopt;
        word += static_cast<char>(value);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// Reads the part of a word at `at` of `line`, a word that starts at
// `start`, into `word`: a '...' text, a $'...' text, a byte escaped by a
// backslash or a bare byte (kBareBytes, but not "=" first, which zsh
// expands). Returns where the part ends, or nothing for anything else: an
// expansion, an operator, a line break or an unclosed quote, which a shell
// would not read back as the same bytes.
std::optional<std::size_t> readWordPart(std::string_view line, std::size_t at,
                                        std::size_t start, std::string& word) {
  const char c = line[at];
  if (c == '\'') {
    const std::size_t close = line.find('\'', at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    word.append(line.substr(at + 1, close - at - 1));
    return close + 1;
  }
  if (c == '$' && at + 1 < line.size() && line[at + 1] == '\'') {
    return readDollarQuoted(line, at + 2, word);
  }
  if (c == '\\') {
    if (at + 1 == line.size() || line[at + 1] == '\n') return std::nullopt;
    word += line[at + 1];
    return at + 2;
  }
  if (kBareBytes.find(c) == std::string_view::npos ||
      (c == '=' && at == start)) {
    return std::nullopt;
  }
  word += c;
  return at + 1;
}

// Reads `line` as a shell reads the arguments of a command: words separated
// by one blank, each made of the parts readWordPart reads. Returns nothing
// for anything else.
std::optional<std::vector<std::string>> readShellWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    if (!words.empty()) {
      if (line[at] != ' ') return std::nullopt;
      ++at;
    }
    std::string word;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ') {
      const std::optional<std::size_t> end =
          readWordPart(line, at, start, word);
      if (!end) return std::nullopt;
      at = *end;
    }
    if (at == start) return std::nullopt;  // two blanks, or one at the end
    words.push_back(std::move(word));
  }
  return words;
}

// Returns the length of the UTF-8 sequence at `at` of `text` and its code
// point, or 0 when no well-formed one (RFC 3629: no overlong form, no
// surrogate, nothing past U+10FFFF) starts there.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& point) {
  constexpr unsigned kTwoLead = 0xc0;
  constexpr unsigned kThreeLead = 0xe0;
  constexpr unsigned kFourLead = 0xf0;
  constexpr unsigned kBadLead = 0xf8;
  constexpr unsigned kContinuationMask = 0xc0;
  constexpr unsigned kContinuation = 0x80;
  constexpr unsigned kPayloadBits = 6;
  constexpr char32_t kPayloadMask = 0x3f;
  constexpr char32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  constexpr char32_t kSurrogatesFirst = 0xd800;
  constexpr char32_t kSurrogatesLast = 0xdfff;
  constexpr char32_t kLastCodePoint = 0x10ffff;
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead >= kTwoLead && lead < kThreeLead) {
    length = 2;
    point = lead & 0x1fU;
  } else if (lead >= kThreeLead && lead < kFourLead) {
    length = 3;
    point = lead & 0x0fU;
  } else if (lead >= kFourLead && lead < kBadLead) {
    length = 4;
    point = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto u = static_cast<unsigned char>(text[at + i]);
    if ((u & kContinuationMask) != kContinuation) return 0;
    point = (point << kPayloadBits) | (u & kPayloadMask);
  }
  if (point < kLeastOfLength[length] || point > kLastCodePoint ||
      (point >= kSurrogatesFirst && point <= kSurrogatesLast)) {
    return 0;
  }
  return length;
}

// The code points no terminal or editor may get raw from a printed word:
// the C1 controls, the format characters of Unicode (general category Cf,
// which hide, join or reorder what is around them: soft hyphen, bidi
// controls, zero-width characters, tags) and the line and paragraph
// separators; in ranges, first and last.
using Range = std::pair<char32_t, char32_t>;
constexpr Range kRefusedPoints[] = {
    {0x80, 0x9f},       {0xad, 0xad},       {0x600, 0x605},
    {0x61c, 0x61c},     {0x6dd, 0x6dd},     {0x70f, 0x70f},
    {0x890, 0x891},     {0x8e2, 0x8e2},     {0x180e, 0x180e},
    {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x2064},
    {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},
    {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f},
    {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
};

// Returns whether `text` holds, raw, a byte below 0x20, 0x7f, a byte 0x80
// to 0x9F outside well-formed UTF-8 (a C1 control to a terminal set to a
// Latin charset), or one of kRefusedPoints as UTF-8.
bool holdsRawControl(std::string_view text) {
  constexpr unsigned kFirstPrintable = 0x20;
  constexpr unsigned kDelete = 0x7f;
  constexpr unsigned kFirstNonAscii = 0x80;
  constexpr unsigned kFirstNonC1 = 0xa0;
  for (std::size_t at = 0; at < text.size();) {
    const auto u = static_cast<unsigned char>(text[at]);
    if (u < kFirstPrintable || u == kDelete) return true;
    if (u < kFirstNonAscii) {
      ++at;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = decodeUtf8(text, at, point);
    if (length == 0) {
      if (u < kFirstNonC1) return true;
      ++at;
      continue;
    }
    if (std::any_of(std::begin(kRefusedPoints), std::end(kRefusedPoints),
                    [point](const Range& range) {
                      return point >= range.first && point <= range.second;
                    })) {
      return true;
    }
    at += length;
  }
  return false;
}

}  // namespace
}  // namespace terrain

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using terrain::holdsRawControl;
  using terrain::testing_support::fuzzExpect;
  const std::string_view bytes =
      terrain::testing_support::fuzzBytes(data, size);

  const std::string word = terrain::shellWord(bytes);
  const auto read = terrain::readShellWords(word);
  fuzzExpect(read.has_value(), "shellWord gives a word a shell reads");
  fuzzExpect(read->size() == 1 && (*read)[0] == bytes,
             "shellWord's word reads back as its bytes");
  fuzzExpect(!holdsRawControl(word), "shellWord's word holds no control raw");

  const std::string shown = terrain::displayWord(bytes);
  fuzzExpect(!holdsRawControl(shown), "displayWord holds no control raw");
  fuzzExpect(shown == bytes || shown == word,
             "displayWord gives the text or its $'...' word");

  const std::vector<std::string> args =
      terrain::testing_support::fuzzWords(bytes);
  const std::string line = terrain::shellCommandLine(args);
  const auto words = terrain::readShellWords(line);
  fuzzExpect(words.has_value() && *words == args,
             "shellCommandLine reads back as its arguments");
  fuzzExpect(!holdsRawControl(line), "shellCommandLine holds no control raw");
  return 0;
}
