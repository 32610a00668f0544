#ifndef TERRAIN_TESTS_SUPPORT_FUZZ_PROPERTY_HPP_
#define TERRAIN_TESTS_SUPPORT_FUZZ_PROPERTY_HPP_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The entry point of every fuzz target, which libFuzzer calls with each
// input it makes, and the replay driver with each file of a corpus. Returns
// 0; a property that does not hold ends the process (fuzzExpect).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace terrain::testing_support {

// Ends the process with "fuzz property failed: <what>" on standard error
// when `holds` is false. An abort is what libFuzzer takes for a finding, so
// that it saves the input, and what fails the replay of a corpus file.
inline void fuzzExpect(bool holds, std::string_view what) {
  if (holds) return;
  // Nothing is left to do should standard error fail.
  static_cast<void>(std::fprintf(stderr, "fuzz property failed: %.*s\n",
                                 static_cast<int>(what.size()), what.data()));
  std::abort();
}

// Returns the fuzz input as the bytes of a text.
inline std::string_view fuzzBytes(const std::uint8_t* data, std::size_t size) {
  // A byte is a char of the same bits: the text is the input, unchanged.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return {reinterpret_cast<const char*>(data), size};
}

// Returns `bytes` cut at each NUL, which no argument of a program can hold:
// the words of an argument vector, the program's name first.
inline std::vector<std::string> fuzzWords(std::string_view bytes) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\0'); end != std::string_view::npos;
       start = end + 1, end = bytes.find('\0', start)) {
    words.emplace_back(bytes.substr(start, end - start));
  }
  words.emplace_back(bytes.substr(start));
  return words;
}

// Returns whether `text` holds an ASCII control byte: one below 0x20, or
// 0x7f.
inline bool holdsControlByte(std::string_view text) {
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kDelete = 0x7f;
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < kFirstPrintable || u == kDelete;
  });
}

// An argument vector of `words`, as main() gets one, ended by a null
// pointer; valid while `words` is.
inline std::vector<const char*> argumentVector(
    const std::vector<std::string>& words) {
  std::vector<const char*> argv(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), argv.begin(),
                 [](const std::string& word) { return word.c_str(); });
  return argv;
}

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_FUZZ_PROPERTY_HPP_
