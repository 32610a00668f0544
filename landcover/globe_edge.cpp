#include "landcover/globe_edge.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace terrain {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kDigits = "0123456789";
// Far beyond any exponent a number near an edge of the globe can carry, and
// far below the overflow of an int.
constexpr int kExponentCap = 100000;
constexpr int kDecimalBase = 10;

// A decimal number's magnitude as 0.<digits> x 10^exponent, with no leading
// and no trailing zeros in digits; digits is empty for zero.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// Reads the magnitude of the decimal number in `text`, as strtod would read
// it. Returns false for anything else, a hexadecimal number included.
bool readDecimal(std::string_view text, Decimal& decimal) {
  const std::size_t start = text.find_first_not_of(kWhiteSpace);
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return false;
  }
  bool seenPoint = false;
  bool seenDigit = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (kDigits.find(c) == std::string_view::npos) break;
    seenDigit = true;
    if (decimal.digits.empty() && c == '0') {
      if (seenPoint) --decimal.exponent;
      continue;
    }
    decimal.digits += c;
    if (!seenPoint) ++decimal.exponent;
  }
  if (!seenDigit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negative = text[j] == '-';
      ++j;
    }
    int exponent = 0;
    for (; j < text.size() && kDigits.find(text[j]) != std::string_view::npos;
         ++j) {
      if (exponent < kExponentCap) {
        exponent = exponent * kDecimalBase + (text[j] - '0');
      }
    }
    decimal.exponent += negative ? -exponent : exponent;
  }
  const std::size_t last = decimal.digits.find_last_not_of('0');
  decimal.digits.resize(last == std::string::npos ? 0 : last + 1);
  return true;
}

// Returns -1, 0 or 1 as `a` is less than, equal to or greater than `b`.
int compare(const Decimal& a, const Decimal& b) {
  if (a.digits.empty() || b.digits.empty()) {
    return static_cast<int>(!a.digits.empty()) -
           static_cast<int>(!b.digits.empty());
  }
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  // Without trailing zeros, a shorter text that is a prefix of the longer
  // is the smaller number.
  const int order = a.digits.compare(b.digits);
  return (order > 0) - (order < 0);
}

}  // namespace

double onTheSideOfTheText(double value, std::string_view text, double edge) {
  if (std::fabs(value) != edge) return value;
  Decimal written;
  if (!readDecimal(text, written)) return value;
  Decimal exact;
  readDecimal(std::to_string(static_cast<long long>(edge)), exact);
  const int order = compare(written, exact);
  if (order == 0) return value;
  // Inward, toward zero, when the text is smaller in magnitude; outward,
  // off the globe, when it is larger.
  const double outward =
      std::copysign(std::numeric_limits<double>::infinity(), value);
  return std::nextafter(value, order < 0 ? 0.0 : outward);
}

}  // namespace terrain
