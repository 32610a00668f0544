#ifndef TERRAIN_TILE_BATCH_ARGUMENT_SCAN_HPP_
#define TERRAIN_TILE_BATCH_ARGUMENT_SCAN_HPP_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// The argument after which no argument is an option.
inline constexpr std::string_view kEndOfOptions = "--";

// Returns whether the scan reads `arg`, standing before any "--", as an
// option or as an unknown one: whether it starts with "--", "--" itself
// included. An operand of that form must follow "--".
bool takenForOption(std::string_view arg);

// A word of the program's that may stand anywhere among its arguments.
struct OptionSpec {
  // How the scan treats the word.
  enum class Kind {
    kFlag,   // an option on its own, such as "--list"
    kValue,  // an option whose value is the next argument, or follows "="
    // As kValue, but every appearance counts, in order: see values().
    kRepeatedValue,
    // A word the caller acts on only as the first argument: anywhere the
    // scan sees it, it is an extra argument, neither an operand nor unknown.
    kElsewhereExtra,
  };
  std::string_view name;  // the whole word, such as "--from"
  Kind kind;
};

// The arguments of a command line sorted into options and operands,
// wherever each stands. An argument is an option when it equals an option's
// name, or is "<name>=<value>" for an option that takes a value: "./--from"
// is an operand. After the argument "--", every argument is an operand.
struct ScannedArguments {
  // Returns the value of option `name` at its first appearance ("" for one
  // that takes none), or nothing when it does not appear.
  std::optional<std::string> option(std::string_view name) const;

  // Returns the values of option `name` at each of its appearances, in
  // order; for one other than kRepeatedValue, at most the first.
  std::vector<std::string> values(std::string_view name) const;

  // An option found: its name, and its value ("" for one that takes none).
  struct Found {
    std::string_view name;
    std::string value;
  };
  // Each option at its first appearance; one of kRepeatedValue at each.
  std::vector<Found> options;
  std::vector<std::string> operands;  // every other argument, in order
  // The arguments the program does not use, in order: every appearance of
  // an option after its first (one of kRepeatedValue excepted), as it was
  // written, and the operands from `maxOperands` on.
  std::vector<std::string> extras;
  // The first argument before any "--" that starts with "--" and is no
  // option: a mistyped option, or "=<value>" given to a flag; or one that
  // spells an option after a single hyphen or an en or em dash ("-tile",
  // "\u2013from"), which `meant` then names.
  std::optional<std::string> unknown;
  // The option `unknown` spells with the wrong dashes, or nothing.
  std::optional<std::string_view> meant;
  // The name of an option that takes a value, standing last without one.
  std::optional<std::string_view> missingValue;
  // "--" stood among the arguments and ended the options.
  bool endOfOptions = false;
};

// Returns the option of `options` that `arg` spells with other dashes
// than two hyphens in front: one hyphen, or an en or em dash (U+2013,
// U+2014), which word processors and chat tools make of "--"; nothing for
// an argument that is an option as written, or spells none.
std::optional<std::string_view> misspelledOption(
    std::string_view arg, std::initializer_list<OptionSpec> options);

// Scans argv[1] to argv[argc - 1] for `options`, keeping the first
// `maxOperands` operands and counting every further one as extra. Stops at
// an option left without its value; goes on past an unknown one.
ScannedArguments scanArguments(int argc, const char* const* argv,
                               std::initializer_list<OptionSpec> options,
                               std::size_t maxOperands);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_ARGUMENT_SCAN_HPP_
