#include "landcover/globe_edge.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace terrain {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
// Far beyond any exponent a number near an edge of the globe can carry, and
// far below the overflow of an int.
constexpr int kExponentCap = 100000;
constexpr int kDecimalBase = 10;
constexpr int kHexBase = 16;
constexpr int kBitsPerHexDigit = 4;

// A number's magnitude as 0.<digits> x base^exponent, with no leading and no
// trailing zeros in digits; digits is empty for zero. A decimal text gives
// decimal digits; a hexadecimal one, which can carry more bits than a double
// holds, gives binary digits, with the exponent counted in bits.
struct Magnitude {
  std::string digits;
  int exponent = 0;
};

// Adds the digit `c` of a mantissa to `magnitude`; `afterPoint` tells
// whether it stands after the point.
void addDigit(char c, bool afterPoint, Magnitude& magnitude) {
  if (magnitude.digits.empty() && c == '0') {
    // A leading zero adds nothing but a place after the point.
    if (afterPoint) --magnitude.exponent;
    return;
  }
  magnitude.digits += c;
  if (!afterPoint) ++magnitude.exponent;
}

// Returns the value of the hexadecimal digit `c`, in either case.
int hexValue(char c) {
  const auto index = static_cast<int>(kHexDigits.find(c));
  return index < kHexBase ? index : index - (kHexBase - kDecimalBase);
}

// Reads the digits of a mantissa from the start of `text` into `magnitude`,
// as binary digits for a hexadecimal one, and returns the count of bytes
// they take; 0 for no digit.
std::size_t readMantissa(std::string_view text, bool hexadecimal,
                         Magnitude& magnitude) {
  const std::string_view digits = hexadecimal ? kHexDigits : kDigits;
  bool seenPoint = false;
  bool seenDigit = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (digits.find(c) == std::string_view::npos) break;
    seenDigit = true;
    if (!hexadecimal) {
      addDigit(c, seenPoint, magnitude);
      continue;
    }
    const int value = hexValue(c);
    for (int bit = kBitsPerHexDigit - 1; bit >= 0; --bit) {
      addDigit(((value >> bit) & 1) != 0 ? '1' : '0', seenPoint, magnitude);
    }
  }
  return seenDigit ? i : 0;
}

// Returns the exponent that `text`, what follows a mantissa, starts with:
// "e" or "E" (for a hexadecimal number "p" or "P", a power of two), an
// optional sign and digits; 0 for none.
int readExponent(std::string_view text, bool hexadecimal) {
  const std::string_view markers = hexadecimal ? "pP" : "eE";
  if (text.empty() || markers.find(text.front()) == std::string_view::npos) {
    return 0;
  }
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

// Reads the magnitude of the number in `text`, as strtod would read it, in
// decimal digits or, for a hexadecimal number, in binary ones; sets
// `hexadecimal` to which. Returns false for anything else.
bool readMagnitude(std::string_view text, Magnitude& magnitude,
                   bool& hexadecimal) {
  const std::size_t start = text.find_first_not_of(kWhiteSpace);
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  hexadecimal =
      text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hexadecimal) text.remove_prefix(2);
  const std::size_t mantissa = readMantissa(text, hexadecimal, magnitude);
  if (mantissa == 0) return false;
  magnitude.exponent += readExponent(text.substr(mantissa), hexadecimal);
  const std::size_t last = magnitude.digits.find_last_not_of('0');
  magnitude.digits.resize(last == std::string::npos ? 0 : last + 1);
  return true;
}

// Returns the magnitude of the whole number `value` in digits of `base`
// (10 or 2).
Magnitude wholeMagnitude(long long value, int base) {
  Magnitude magnitude;
  for (; value > 0; value /= base) {
    magnitude.digits.insert(magnitude.digits.begin(),
                            static_cast<char>('0' + value % base));
    ++magnitude.exponent;
  }
  const std::size_t last = magnitude.digits.find_last_not_of('0');
  magnitude.digits.resize(last == std::string::npos ? 0 : last + 1);
  return magnitude;
}

// Returns -1, 0 or 1 as `a` is less than, equal to or greater than `b`,
// both in digits of one base.
int compare(const Magnitude& a, const Magnitude& b) {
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

// Returns the double next to `value`, finite and not zero, one step away
// from zero (`outward`) or toward it. Stepped in its bits, which order the
// doubles of one sign as their values do, rather than by std::nextafter: that
// would be the one function landcover_lookup takes from the maths library,
// which it would then load at every start.
double nextDouble(double value, bool outward) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  bits = outward ? bits + 1 : bits - 1;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

double onTheSideOfTheText(double value, std::string_view text, double edge) {
  if (std::fabs(value) != edge) return value;
  Magnitude written;
  bool hexadecimal = false;
  if (!readMagnitude(text, written, hexadecimal)) return value;
  const Magnitude exact = wholeMagnitude(static_cast<long long>(edge),
                                         hexadecimal ? 2 : kDecimalBase);
  const int order = compare(written, exact);
  if (order == 0) return value;
  // Inward, toward zero, when the text is smaller in magnitude; outward,
  // off the globe, when it is larger.
  return nextDouble(value, order > 0);
}

}  // namespace terrain
