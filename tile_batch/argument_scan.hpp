#ifndef TERRAIN_TILE_BATCH_ARGUMENT_SCAN_HPP_
#define TERRAIN_TILE_BATCH_ARGUMENT_SCAN_HPP_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// An option that a command line may hold anywhere among its arguments.
struct OptionSpec {
  std::string_view name;  // the whole argument, such as "--from"
  bool takesValue;        // the argument after it is its value
};

// The arguments of a command line sorted into options and operands,
// wherever each stands. Only an argument equal to an option's name is that
// option: "./--from" is an operand.
struct ScannedArguments {
  // Returns the value of option `name` at its first appearance ("" for one
  // that takes none), or nothing when it does not appear.
  std::optional<std::string> option(std::string_view name) const;

  // An option found: its name, and its value ("" for one that takes none).
  struct Found {
    std::string_view name;
    std::string value;
  };
  std::vector<Found> options;         // each option at its first appearance
  std::vector<std::string> operands;  // every other argument, in order
  // The arguments the program does not use, in order: every appearance of
  // an option after its first, with its value, and the operands from
  // `maxOperands` on.
  std::vector<std::string> extras;
  // An option that takes a value stands last, without one.
  bool missingValue = false;
};

// Scans argv[1] to argv[argc - 1] for `options`, keeping the first
// `maxOperands` operands and counting every further one as extra.
ScannedArguments scanArguments(int argc, const char* const* argv,
                               std::initializer_list<OptionSpec> options,
                               std::size_t maxOperands);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_ARGUMENT_SCAN_HPP_
