/*
 * Keeps std::regex behind a shared pointer to a type defined only here, so copying a Pattern never
 * recompiles it.
 */
#include "tests/support/text_patterns.hpp"

#include <regex>

namespace terrain::testing_support {

struct Pattern::Compiled {
  std::regex regex;
};

Pattern::Pattern(const std::string& expression)
    : compiled_(
          std::make_shared<const Compiled>(Compiled{std::regex(expression)})) {}

bool Pattern::matchesWhole(const std::string& text) const {
  // regex_match must consume all of the text; a match inside it is not enough.
  return std::regex_match(text, compiled_->regex);
}

std::string Pattern::replaceEvery(const std::string& text,
                                  const std::string& replacement) const {
  return std::regex_replace(text, compiled_->regex, replacement);
}

}  // namespace terrain::testing_support
