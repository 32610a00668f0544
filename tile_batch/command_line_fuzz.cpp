// Fuzz target of tile_batch's argument scanning: any argument vector is
// read without a crash, the same way twice, into a command whose parts are
// the arguments given, whose problem holds no control character raw, and
// whose meaning does not depend on the program's name; and a command line
// that is accepted is accepted as the same command with its options moved
// anywhere among the operands, as they may stand: each option keeps its
// value and the options of one name their order, and "--" with what
// follows it stays last.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arguments/argument_scan.hpp"
#include "tests/support/fuzz_property.hpp"
#include "tile_batch/command_line.hpp"

namespace terrain {
namespace {

using testing_support::argumentVector;
using testing_support::fuzzExpect;

// More arguments than any form takes, and few enough for every reordering
// to be tried quickly.
constexpr std::size_t kMostWords = 32;
// The options whose value may be the next argument.
constexpr std::string_view kValueOptions[] = {kFromOption, kTileOption,
                                              kMapOption, kMapLogOption};

// Returns `words` read as tile_batch's command line.
CommandLine parse(const std::vector<std::string>& words) {
  const std::vector<const char*> argv = argumentVector(words);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

// Returns whether two readings are the same command, their program aside;
// the extras compared in any order when `extrasInAnyOrder`.
bool sameCommand(const CommandLine& a, const CommandLine& b,
                 bool extrasInAnyOrder) {
  std::vector<std::string> extrasA = a.extras;
  std::vector<std::string> extrasB = b.extras;
  if (extrasInAnyOrder) {
    std::sort(extrasA.begin(), extrasA.end());
    std::sort(extrasB.begin(), extrasB.end());
  }
  return a.action == b.action && a.problem == b.problem &&
         a.usageOnStandardError == b.usageOnStandardError &&
         a.workBase == b.workBase && a.outputBase == b.outputBase &&
         a.from == b.from && a.tiles == b.tiles && a.keepGoing == b.keepGoing &&
         a.map == b.map && a.mapLog == b.mapLog && extrasA == extrasB;
}

bool isWordOf(const std::vector<std::string>& words, std::string_view text) {
  return std::find(words.begin() + 1, words.end(), text) != words.end();
}

// Returns whether `value` is an argument, or what follows "=" in one.
bool isValueOf(const std::vector<std::string>& words, std::string_view value) {
  return std::any_of(
      words.begin() + 1, words.end(), [value](const std::string& w) {
        const std::size_t equals = w.find('=');
        return w == value ||
               (equals != std::string::npos && w.substr(equals + 1) == value);
      });
}

// The arguments of a command line in the units the scan reads: an option
// with the value it takes, or an operand; before them the program's name,
// after them "--" and everything that follows it.
struct Units {
  std::vector<std::vector<std::string>> units;
  std::vector<bool> isOption;
  std::vector<std::string> tail;
};

Units unitsOf(const std::vector<std::string>& words) {
  Units units;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == kEndOfOptions) {
      units.tail.assign(words.begin() + static_cast<std::ptrdiff_t>(i),
                        words.end());
      break;
    }
    std::vector<std::string> unit{word};
    const bool option = takenForOption(word);
    const bool takesNext =
        option && i + 1 < words.size() &&
        std::find(std::begin(kValueOptions), std::end(kValueOptions), word) !=
            std::end(kValueOptions);
    if (takesNext) unit.push_back(words[++i]);
    units.units.push_back(std::move(unit));
    units.isOption.push_back(option);
  }
  return units;
}

// Returns the name of the option of `unit`: the word up to any "=".
std::string_view optionName(const std::vector<std::string>& unit) {
  const std::string_view word = unit.front();
  return word.substr(0, word.find('='));
}

// Returns the argument vector of `program`, `units` in that order and
// `tail`.
std::vector<std::string> wordsOf(
    const std::string& program,
    const std::vector<std::vector<std::string>>& units,
    const std::vector<std::string>& tail) {
  std::vector<std::string> words{program};
  for (const auto& unit : units)
    words.insert(words.end(), unit.begin(), unit.end());
  words.insert(words.end(), tail.begin(), tail.end());
  return words;
}

// Returns the orders of `units` that the options allow: all options first,
// all last, and the options in their places sorted by name, each name's in
// its own order.
std::vector<std::vector<std::vector<std::string>>> reorderings(
    const Units& units) {
  std::vector<std::vector<std::string>> options;
  std::vector<std::vector<std::string>> operands;
  for (std::size_t i = 0; i < units.units.size(); ++i) {
    (units.isOption[i] ? options : operands).push_back(units.units[i]);
  }
  std::vector<std::vector<std::vector<std::string>>> orders;
  auto first = options;
  first.insert(first.end(), operands.begin(), operands.end());
  orders.push_back(first);
  auto last = operands;
  last.insert(last.end(), options.begin(), options.end());
  orders.push_back(last);
  auto byName = options;
  std::stable_sort(byName.begin(), byName.end(),
                   [](const auto& a, const auto& b) {
                     return optionName(a) < optionName(b);
                   });
  std::vector<std::vector<std::string>> sorted = units.units;
  auto nextOption = byName.begin();
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (units.isOption[i]) sorted[i] = *nextOption++;
  }
  orders.push_back(sorted);
  return orders;
}

}  // namespace
}  // namespace terrain

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using terrain::CommandLine;
  using terrain::testing_support::fuzzExpect;
  const std::vector<std::string> words = terrain::testing_support::fuzzWords(
      terrain::testing_support::fuzzBytes(data, size));
  if (words.size() > terrain::kMostWords) return 0;

  const CommandLine command = terrain::parse(words);
  fuzzExpect(terrain::sameCommand(command, terrain::parse(words), false),
             "the same arguments read the same way twice");
  fuzzExpect(command.program == words.front(), "the program is argv[0]");
  std::vector<std::string> renamed = words;
  renamed.front() = "tile_batch";
  fuzzExpect(terrain::sameCommand(command, terrain::parse(renamed), false),
             "the program's name changes nothing");
  fuzzExpect(!terrain::testing_support::holdsControlByte(command.problem),
             "the problem holds no control character raw");

  using Action = CommandLine::Action;
  const bool runs = command.action == Action::kSweep ||
                    command.action == Action::kList ||
                    command.action == Action::kTile;
  fuzzExpect(command.problem.empty() || command.action == Action::kUsage,
             "a command line with a problem asks for the usage");
  if (!runs) return 0;
  fuzzExpect(command.problem.empty(), "a command that runs has no problem");
  fuzzExpect(terrain::isWordOf(words, command.workBase) &&
                 terrain::isWordOf(words, command.outputBase),
             "the work and output bases are arguments");
  // A --from beside --tile is extra as the option and its index, however
  // it was written.
  fuzzExpect(std::all_of(command.extras.begin(), command.extras.end(),
                         [&words](const std::string& extra) {
                           return terrain::isValueOf(words, extra) ||
                                  extra == terrain::kFromOption;
                         }),
             "every extra is an argument, or --from and its index");
  fuzzExpect((!command.from || terrain::isValueOf(words, *command.from)) &&
                 std::all_of(command.tiles.begin(), command.tiles.end(),
                             [&words](const std::string& tile) {
                               return terrain::isValueOf(words, tile);
                             }),
             "the indices are arguments or follow \"=\" in one");
  fuzzExpect((command.action == Action::kTile) == !command.tiles.empty(),
             "tiles are built exactly when one is named");
  fuzzExpect(command.tiles.empty() || !command.from,
             "--from is extra beside --tile");

  const terrain::Units units = terrain::unitsOf(words);
  for (const auto& order : terrain::reorderings(units)) {
    const std::vector<std::string> moved =
        terrain::wordsOf(words.front(), order, units.tail);
    const CommandLine again = terrain::parse(moved);
    // Only as the first argument do some words ask for something else.
    if (again.action == Action::kHelp || again.action == Action::kVersion)
      continue;
    fuzzExpect(terrain::sameCommand(command, again, true),
               "options anywhere among the operands give the same command");
  }
  return 0;
}
