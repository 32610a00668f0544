// Fuzz target of landcover_lookup's argument scanning: any argument vector
// is read without a crash, the same way twice, into a command whose parts
// are the arguments given, whose problem is one line with no control
// character raw, and whose meaning does not depend on the program's name;
// and a CSV form's command line that is accepted is accepted as the same
// command with its options and its points file in any order, as long as an
// option comes first, which is what asks for the CSV form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/command_line.hpp"
#include "tests/support/fuzz_property.hpp"

namespace terrain {
namespace {

using testing_support::argumentVector;
using testing_support::fuzzExpect;

// More arguments than any form takes, and few enough for every reordering
// to be tried quickly.
constexpr std::size_t kMostWords = 32;

// Returns `words` read as landcover_lookup's command line.
LookupCommandLine parse(const std::vector<std::string>& words) {
  const std::vector<const char*> argv = argumentVector(words);
  return parseLookupCommandLine(static_cast<int>(words.size()), argv.data());
}

// Returns whether two readings are the same command, their program aside.
bool sameCommand(const LookupCommandLine& a, const LookupCommandLine& b) {
  return a.action == b.action && a.file == b.file &&
         a.longitude == b.longitude && a.latitude == b.latitude &&
         a.longitudeColumn == b.longitudeColumn &&
         a.latitudeColumn == b.latitudeColumn && a.delimiter == b.delimiter &&
         a.points == b.points && a.problem == b.problem;
}

// Returns whether `problem` is empty or one line, ended by its line end,
// with no other control character.
bool isOneClearLine(std::string_view problem) {
  if (problem.empty()) return true;
  if (problem.back() != '\n') return false;
  problem.remove_suffix(1);
  return !testing_support::holdsControlByte(problem);
}

// Returns whether `text` is one of the arguments after the program's name.
bool isWordOf(const std::vector<std::string>& words, std::string_view text) {
  return std::find(words.begin() + 1, words.end(), text) != words.end();
}

// Returns the arguments of a CSV form's command line in the units it reads:
// each option with its value (every option of the form takes one), and
// the points file.
std::vector<std::vector<std::string>> unitsOf(
    const std::vector<std::string>& words) {
  std::vector<std::vector<std::string>> units;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::vector<std::string> unit{words[i]};
    const bool option =
        words[i] != kStandardInputName && words[i].rfind('-', 0) == 0;
    if (option && i + 1 < words.size()) unit.push_back(words[++i]);
    units.push_back(std::move(unit));
  }
  return units;
}

}  // namespace
}  // namespace terrain

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using terrain::LookupCommandLine;
  using terrain::testing_support::fuzzExpect;
  const std::vector<std::string> words = terrain::testing_support::fuzzWords(
      terrain::testing_support::fuzzBytes(data, size));
  if (words.size() > terrain::kMostWords) return 0;

  const LookupCommandLine command = terrain::parse(words);
  fuzzExpect(terrain::sameCommand(command, terrain::parse(words)),
             "the same arguments read the same way twice");
  fuzzExpect(command.program == words.front(), "the program is argv[0]");
  std::vector<std::string> renamed = words;
  renamed.front() = "landcover_lookup";
  fuzzExpect(terrain::sameCommand(command, terrain::parse(renamed)),
             "the program's name changes nothing");
  fuzzExpect(terrain::isOneClearLine(command.problem),
             "the problem is one line with no control character raw");

  using Action = LookupCommandLine::Action;
  fuzzExpect(command.problem.empty() || command.action == Action::kUsage,
             "a command line with a problem asks for the usage");
  switch (command.action) {
    case Action::kHelp:
    case Action::kVersion:
      fuzzExpect(words.size() == 2, "the help and the version stand alone");
      return 0;
    case Action::kOnePosition:
      fuzzExpect(words.size() == 4 && command.file == words[1] &&
                     command.longitude == words[2] &&
                     command.latitude == words[3],
                 "the one-position form takes its three arguments as they are");
      return 0;
    case Action::kBatch:
      fuzzExpect(words.size() == 2 && command.file == words[1],
                 "the batch form takes the raster alone");
      return 0;
    case Action::kUsage:
      return 0;
    case Action::kCsv:
      break;
  }
  fuzzExpect(command.problem.empty() &&
                 terrain::isWordOf(words, command.file) &&
                 (command.points == terrain::kStandardInputName ||
                  terrain::isWordOf(words, command.points)),
             "the CSV form's files are arguments");

  auto units = terrain::unitsOf(words);
  // Every rotation of the units, and each of them reversed, that starts
  // with an option.
  for (int reversed = 0; reversed < 2; ++reversed) {
    for (std::size_t turn = 0; turn < units.size(); ++turn) {
      std::rotate(units.begin(), units.begin() + 1, units.end());
      if (units.front().size() < 2) continue;  // the points file
      std::vector<std::string> moved{words.front()};
      for (const auto& unit : units)
        moved.insert(moved.end(), unit.begin(), unit.end());
      fuzzExpect(terrain::sameCommand(command, terrain::parse(moved)),
                 "the CSV form's options read the same in any order");
    }
    std::reverse(units.begin(), units.end());
  }
  return 0;
}
