#include "arguments/argument_scan.hpp"

#include <algorithm>
#include <utility>

namespace terrain {
namespace {

constexpr std::string_view kOptionPrefix = "--";
constexpr char kValueSeparator = '=';
constexpr char kHyphen = '-';
// The dashes, in UTF-8, that an option's hyphens become when a word
// processor or a chat tool has had the text.
constexpr std::string_view kEnDash = "\xe2\x80\x93";
constexpr std::string_view kEmDash = "\xe2\x80\x94";

bool takesValue(OptionSpec::Kind kind) {
  return kind == OptionSpec::Kind::kValue ||
         kind == OptionSpec::Kind::kRepeatedValue;
}

// Returns the option of `options` that `arg` is: its name, or
// "<name>=<value>" for one that takes a value where `joinedValues`; nullptr
// for none.
const OptionSpec* findOption(std::initializer_list<OptionSpec> options,
                             std::string_view arg, bool joinedValues) {
  const std::string_view name =
      joinedValues ? arg.substr(0, arg.find(kValueSeparator)) : arg;
  const bool joined = name.size() < arg.size();
  const auto* const known = std::find_if(
      options.begin(), options.end(), [name, joined](const OptionSpec& o) {
        return o.name == name && (!joined || takesValue(o.kind));
      });
  return known == options.end() ? nullptr : known;
}

// Returns whether `arg` reads as an option under `rules`.
bool readsAsOption(std::string_view arg, const ScanRules& rules) {
  return arg.size() > rules.optionMark.size() &&
         arg.rfind(rules.optionMark, 0) == 0;
}

// Adds `arg` to the operands while fewer than `maxOperands` are kept, and
// after that to the extras, or as the surplus that stops the scan where
// `stop`; returns whether the scan goes on.
bool addOperand(ScannedArguments& scanned, std::string_view arg,
                std::size_t maxOperands, bool stop) {
  if (scanned.operands.size() < maxOperands) {
    scanned.operands.emplace_back(arg);
  } else if (stop) {
    scanned.surplus = std::string(arg);
    return false;
  } else {
    scanned.extras.emplace_back(arg);
  }
  return true;
}

}  // namespace

namespace {

// Notes `arg` as unknown, with the option it misspells, when it spells one
// with other dashes; returns whether it does. Taken as a base, it would
// sweep a tree of that name and find nothing there, without a word.
bool noteMisspelled(ScannedArguments& scanned, std::string_view arg,
                    std::initializer_list<OptionSpec> options) {
  const std::optional<std::string_view> meant = misspelledOption(arg, options);
  if (!meant) return false;
  if (!scanned.unknown) {
    scanned.unknown = std::string(arg);
    scanned.meant = meant;
  }
  return true;
}

// Records the option `known`, written as `words`, with `value`: at its
// first appearance, or every one for kRepeatedValue; any other appearance
// after the first is extra.
void record(ScannedArguments& scanned, const OptionSpec& known,
            const std::vector<std::string>& words, std::string value) {
  if (known.kind != OptionSpec::Kind::kRepeatedValue &&
      scanned.option(known.name)) {
    scanned.extras.insert(scanned.extras.end(), words.begin(), words.end());
  } else {
    scanned.options.push_back({known.name, std::move(value)});
  }
}

// The arguments a scan reads.
struct ArgumentVector {
  int argc;
  const char* const* argv;
};

// Records the option `known`, written as argv[i], with its value: after its
// "=", or the next argument, which `i` then moves to. Returns whether the
// scan goes on: not past an option left without its value, nor, where
// `stop`, past one given again.
bool readOption(ScannedArguments& scanned, const OptionSpec& known, int& i,
                ArgumentVector args, bool stop) {
  using Kind = OptionSpec::Kind;
  const std::string_view arg = args.argv[i];
  if (known.kind == Kind::kElsewhereExtra) {
    scanned.extras.emplace_back(arg);
    return true;
  }
  // An option given again is the problem before its missing value.
  if (stop && known.kind != Kind::kRepeatedValue &&
      scanned.option(known.name)) {
    scanned.repeated = known.name;
    return false;
  }
  std::vector<std::string> words{std::string(arg)};
  std::string value;
  if (arg.size() > known.name.size()) {
    value = arg.substr(known.name.size() + 1);
  } else if (takesValue(known.kind)) {
    if (i + 1 == args.argc) {
      scanned.missingValue = known.name;
      return false;
    }
    value = args.argv[++i];
    words.push_back(value);
  }
  record(scanned, known, words, std::move(value));
  return true;
}

}  // namespace

std::optional<std::string_view> misspelledOption(
    std::string_view arg, std::initializer_list<OptionSpec> options) {
  if (takenForOption(arg)) return std::nullopt;
  std::string_view rest = arg;
  for (;;) {
    if (!rest.empty() && rest.front() == kHyphen) {
      rest.remove_prefix(1);
    } else if (rest.rfind(kEnDash, 0) == 0 || rest.rfind(kEmDash, 0) == 0) {
      rest.remove_prefix(kEnDash.size());
    } else {
      break;
    }
  }
  if (rest.size() == arg.size() || rest.empty()) return std::nullopt;
  const std::string_view name = rest.substr(0, rest.find(kValueSeparator));
  const bool joined = name.size() < rest.size();
  const auto* const meant = std::find_if(
      options.begin(), options.end(), [name, joined](const OptionSpec& o) {
        return o.name.substr(kOptionPrefix.size()) == name &&
               (!joined || takesValue(o.kind));
      });
  if (meant == options.end()) return std::nullopt;
  return meant->name;
}

bool takenForOption(std::string_view arg) {
  return arg.rfind(kOptionPrefix, 0) == 0;
}

std::optional<std::string> ScannedArguments::option(
    std::string_view name) const {
  const auto found =
      std::find_if(options.begin(), options.end(),
                   [name](const Found& option) { return option.name == name; });
  if (found == options.end()) return std::nullopt;
  return found->value;
}

std::vector<std::string> ScannedArguments::values(std::string_view name) const {
  std::vector<std::string> found;
  for (const Found& appearance : options) {
    if (appearance.name == name) found.push_back(appearance.value);
  }
  return found;
}

ScannedArguments scanArguments(int argc, const char* const* argv,
                               std::initializer_list<OptionSpec> options,
                               std::size_t maxOperands,
                               const ScanRules& rules) {
  const bool stop = rules.stopAtFirstProblem;
  ScannedArguments scanned;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool optionsGoOn = !scanned.endOfOptions;
    if (optionsGoOn && rules.endOfOptions && arg == kEndOfOptions) {
      scanned.endOfOptions = true;
      continue;
    }
    bool goOn = true;
    if (optionsGoOn && rules.misspellings &&
        noteMisspelled(scanned, arg, options)) {
      goOn = !stop;
    } else if (!optionsGoOn || !readsAsOption(arg, rules)) {
      goOn = addOperand(scanned, arg, maxOperands, stop);
    } else if (const OptionSpec* const known =
                   findOption(options, arg, rules.joinedValues)) {
      goOn = readOption(scanned, *known, i, {argc, argv}, stop);
    } else {
      if (!scanned.unknown) scanned.unknown = std::string(arg);
      goOn = !stop;
    }
    if (!goOn) break;
  }
  return scanned;
}

std::vector<std::string> argumentWords(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr) words.emplace_back(argv[i]);
  }
  return words;
}

}  // namespace terrain
