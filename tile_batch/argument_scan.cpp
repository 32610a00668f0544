/*
 * Sorts the arguments in one pass from left to right, asking option() what it has gathered so far,
 * so that the first appearance of an option wins.
 */
#include "tile_batch/argument_scan.hpp"

#include <algorithm>

namespace terrain {

std::optional<std::string> ScannedArguments::option(
    std::string_view name) const {
  const auto found =
      std::find_if(options.begin(), options.end(),
                   [name](const Found& option) { return option.name == name; });
  if (found == options.end()) return std::nullopt;
  return found->value;
}

ScannedArguments scanArguments(int argc, const char* const* argv,
                               std::initializer_list<OptionSpec> options,
                               std::size_t maxOperands) {
  ScannedArguments scanned;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto* const known =
        std::find_if(options.begin(), options.end(),
                     [arg](const OptionSpec& o) { return o.name == arg; });
    if (known == options.end()) {
      if (scanned.operands.size() < maxOperands) {
        scanned.operands.emplace_back(arg);
      } else {
        scanned.extras.emplace_back(arg);
      }
      continue;
    }
    std::string value;
    if (known->takesValue) {
      if (i + 1 == argc) {
        scanned.missingValue = true;
        break;
      }
      // Taken whatever it looks like, even another option's name; the increment keeps the loop
      // from scanning it again.
      value = argv[++i];
    }
    // A repeat has already consumed its value, which thus never becomes an operand: if --from
    // takes one, "--from 1 --from 2" keeps 1 and leaves "--from" and "2" in extras.
    if (scanned.option(known->name)) {
      scanned.extras.emplace_back(arg);
      if (known->takesValue) scanned.extras.push_back(value);
    } else {
      scanned.options.push_back({known->name, value});
    }
  }
  return scanned;
}

}  // namespace terrain
