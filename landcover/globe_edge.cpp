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

// Reads the digits of a decimal number's mantissa from the start of `text`
// into `decimal`, and returns the count of bytes they take; 0 for no digit.
std::size_t readMantissa(std::string_view text, Decimal& decimal) {
  bool seenPoint = false;
  bool seenDigit = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (kDigits.find(c) == std::string_view::npos) {
      break;
    } else if (decimal.digits.empty() && c == '0') {
      // A leading zero adds nothing but a place after the point.
      seenDigit = true;
      if (seenPoint) --decimal.exponent;
    } else {
      seenDigit = true;
      decimal.digits += c;
      if (!seenPoint) ++decimal.exponent;
    }
  }
  return seenDigit ? i : 0;
}

// Returns the exponent that `text`, what follows a mantissa, starts with:
// "e" or "E", an optional sign and digits; 0 for none.
int readExponent(std::string_view text) {
  if (text.empty() || (text.front() != 'e' && text.front() != 'E')) return 0;
  text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text.remove_prefix(1);
  }
  int exponent = 0;
  for (const char c : text) {
    if (kDigits.find(c) == std::string_view::npos) break;
    if (exponent < kExponentCap) exponent = exponent * kDecimalBase + (c - '0');
  }
  return negative ? -exponent : exponent;
}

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
  const std::size_t mantissa = readMantissa(text, decimal);
  if (mantissa == 0) return false;
  decimal.exponent += readExponent(text.substr(mantissa));
  const std::size_t last = decimal.digits.find_last_not_of('0');
  decimal.digits.resize(last == std::string::npos ? 0 : last + 1);
  return true;
}

// Returns -1, 0 or 1 as `a` is less than, equal to or greater than `b`.
int compare(const Decimal& a, const Decimal& b) {
  if (a.digits.empty() || b.digits.empty()) {
    if (a.digits.empty() == b.digits.empty()) return 0;
    return a.digits.empty() ? -1 : 1;
  }
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  // Without trailing zeros, a shorter text that is a prefix of the longer
  // is the smaller number.
  const int order = a.digits.compare(b.digits);
  if (order == 0) return 0;
  return order < 0 ? -1 : 1;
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
