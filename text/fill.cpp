/*
 * Consumes the pattern from left to right and copies each value straight to the result, so a "%s"
 * inside a value is never replaced.
 */
#include "text/fill.hpp"

namespace terrain {
namespace {

constexpr std::string_view kPlaceholder = "%s";

}  // namespace

std::string fill(std::string_view pattern,
                 std::initializer_list<std::string_view> values) {
  std::string text;
  const std::string_view* value = values.begin();
  for (;;) {
    const std::size_t mark = pattern.find(kPlaceholder);
    if (mark == std::string_view::npos || value == values.end()) break;
    text += pattern.substr(0, mark);
    text += *value++;
    pattern.remove_prefix(mark + kPlaceholder.size());
  }
  // The rest has no "%s" left, or no value for it.
  text += pattern;
  return text;
}

}  // namespace terrain
