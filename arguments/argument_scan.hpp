#ifndef TERRAIN_ARGUMENTS_ARGUMENT_SCAN_HPP_
#define TERRAIN_ARGUMENTS_ARGUMENT_SCAN_HPP_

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

// How a program's command line is read beyond its options: which arguments
// read as options, and which forms the scan knows. The defaults know them
// all; a program whose command lines predate a form turns it off, so that
// what it accepted and refused stays as it was.
struct ScanRules {
  // An argument longer than this that starts with it reads as an option,
  // and as an unknown one when it is none.
  std::string_view optionMark = "--";
  // "<name>=<value>" gives an option its value.
  bool joinedValues = true;
  // "--" ends the options.
  bool endOfOptions = true;
  // An option spelled with other dashes is unknown, with the one it meant.
  bool misspellings = true;
  // The scan stops at the first argument the program cannot use: an
  // unknown option, an option given again, an operand beyond the last it
  // keeps, or an option left without its value. Otherwise the first two
  // are only noted or kept as extra, and the scan goes on.
  bool stopAtFirstProblem = false;
};

// Returns the rules of a command line that knows no "<name>=<value>", no
// "--" and no misspelling, takes a word with one hyphen for an option, and
// ends at its first problem: landcover_lookup's CSV form, as it has always
// read.
inline ScanRules strictScanRules() {
  ScanRules rules;
  rules.optionMark = "-";
  rules.joinedValues = false;
  rules.endOfOptions = false;
  rules.misspellings = false;
  rules.stopAtFirstProblem = true;
  return rules;
}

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
  // With ScanRules::stopAtFirstProblem: the name of an option given again,
  // where the scan stopped.
  std::optional<std::string_view> repeated;
  // With ScanRules::stopAtFirstProblem: the operand beyond the last one
  // kept, where the scan stopped.
  std::optional<std::string> surplus;
};

// Returns the option of `options` that `arg` spells with other dashes
// than two hyphens in front: one hyphen, or an en or em dash (U+2013,
// U+2014), which word processors and chat tools make of "--"; nothing for
// an argument that is an option as written, or spells none.
std::optional<std::string_view> misspelledOption(
    std::string_view arg, std::initializer_list<OptionSpec> options);

// Scans argv[1] to argv[argc - 1] for `options`, keeping the first
// `maxOperands` operands and counting every further one as extra, as
// `rules` say. Stops at an option left without its value; goes on past an
// unknown one unless `rules` stop at the first problem.
ScannedArguments scanArguments(int argc, const char* const* argv,
                               std::initializer_list<OptionSpec> options,
                               std::size_t maxOperands,
                               const ScanRules& rules = {});

// Returns argv[0] to argv[argc - 1] as they were given, skipping any null
// entry; empty for an argc of 0 or less.
std::vector<std::string> argumentWords(int argc, const char* const* argv);

}  // namespace terrain

#endif  // TERRAIN_ARGUMENTS_ARGUMENT_SCAN_HPP_
