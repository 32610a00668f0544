#ifndef TERRAIN_TESTS_SUPPORT_TEXT_PATTERNS_HPP_
#define TERRAIN_TESTS_SUPPORT_TEXT_PATTERNS_HPP_

// Regular expressions for the tests, compiled in one source of their own:
// <regex> costs seconds of compile time in every file that instantiates it.

#include <memory>
#include <string>

namespace terrain::testing_support {

// An ECMAScript regular expression, compiled once and then matched as often
// as a test asks; copies share the compiled form.
class Pattern {
 public:
  // Compiles `expression`; throws std::regex_error when it is invalid.
  explicit Pattern(const std::string& expression);

  // Returns whether the whole of `text` matches.
  bool matchesWhole(const std::string& text) const;

  // Returns `text` with every match replaced by `replacement`, in which $&
  // stands for what matched.
  std::string replaceEvery(const std::string& text,
                           const std::string& replacement) const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_TEXT_PATTERNS_HPP_
