#include "landcover/csv_fields.hpp"

#include <array>

namespace terrain {
namespace {

constexpr char kQuote = '"';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

}  // namespace

char chooseCsvSeparator(std::string_view header) {
  std::array<std::size_t, kCsvSeparators.size()> counts{};
  bool quoted = false;
  for (const char c : header) {
    if (c == kQuote) quoted = !quoted;
    if (quoted) continue;
    // The header ends at its line end; a record after it may split
    // otherwise.
    if (c == kLineFeed || c == kCarriageReturn) break;
    const std::size_t which = kCsvSeparators.find(c);
    if (which != std::string_view::npos) ++counts[which];
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return kCsvSeparators[best];
}

void CsvFieldSplitter::startRecord() {
  state_ = State::kFieldStart;
  field_ = 0;
}

std::size_t CsvFieldSplitter::step(std::string_view part, std::size_t i) {
  switch (state_) {
    case State::kFieldStart:
      if (part[i] != kQuote) {
        state_ = State::kUnquoted;
        return i;
      }
      state_ = State::kQuoted;
      return i + 1;
    case State::kQuoted: {
      const std::size_t quote = part.find(kQuote, i);
      if (quote == std::string_view::npos) return part.size();
      state_ = State::kQuoteInQuoted;
      return quote + 1;
    }
    case State::kQuoteInQuoted:
      // A second quote is a "" inside the field; anything else but the
      // separator is more of it.
      if (part[i] == kQuote) {
        state_ = State::kQuoted;
        return i + 1;
      }
      state_ = State::kUnquoted;
      return i;
    case State::kUnquoted:
      break;
  }
  return i;
}

void CsvFieldSplitter::split(std::string_view part,
                             std::vector<std::string_view>& pieces) {
  pieces.clear();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < part.size()) {
    if (state_ != State::kUnquoted) {
      i = step(part, i);
      continue;
    }
    // Only the separator ends an unquoted field.
    const std::size_t end = part.find(separator_, i);
    if (end == std::string_view::npos) break;
    pieces.push_back(part.substr(start, end - start));
    ++field_;
    state_ = State::kFieldStart;
    start = i = end + 1;
    // A separator last in the part starts an empty field.
    if (i == part.size()) pieces.push_back(part.substr(i, 0));
  }
  if (start < part.size() || pieces.empty()) {
    pieces.push_back(part.substr(start));
  }
}

void splitCsvFields(std::string_view record, char separator,
                    std::vector<std::string_view>& fields) {
  CsvFieldSplitter splitter(separator);
  splitter.startRecord();
  splitter.split(record, fields);
}

std::string csvFieldValue(std::string_view field) {
  if (field.empty() || field.front() != kQuote) return std::string(field);
  std::string value;
  std::size_t i = 1;
  for (; i < field.size(); ++i) {
    if (field[i] != kQuote) {
      value += field[i];
    } else if (i + 1 < field.size() && field[i + 1] == kQuote) {
      value += kQuote;
      ++i;
    } else {
      break;
    }
  }
  // Whatever follows the closing quote is more of the value.
  if (i < field.size()) value.append(field.substr(i + 1));
  return value;
}

}  // namespace terrain
