#include "landcover/csv_fields.hpp"

#include <algorithm>

namespace terrain {
namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr std::string_view kNeedsQuotes = ",\"\r\n";

}  // namespace

void splitCsvFields(std::string_view record,
                    std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t i = start;
    if (i < record.size() && record[i] == kQuote) {
      // To the closing quote: a "" inside is one quote, not the end.
      for (++i; i < record.size(); ++i) {
        if (record[i] != kQuote) continue;
        if (i + 1 < record.size() && record[i + 1] == kQuote) {
          ++i;
          continue;
        }
        break;
      }
    }
    const std::size_t comma = record.find(kComma, std::min(i, record.size()));
    if (comma == std::string_view::npos) {
      fields.push_back(record.substr(start));
      return;
    }
    fields.push_back(record.substr(start, comma - start));
    start = comma + 1;
  }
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

std::string csvField(std::string_view value) {
  if (value.find_first_of(kNeedsQuotes) == std::string_view::npos) {
    return std::string(value);
  }
  std::string field(1, kQuote);
  for (const char c : value) {
    if (c == kQuote) field += kQuote;
    field += c;
  }
  field += kQuote;
  return field;
}

}  // namespace terrain
