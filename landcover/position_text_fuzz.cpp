// Fuzz target of the position text: any line read as a position, or as a
// WKT point, gives the cell, or the refusal, that exact decimal arithmetic
// gives for the texts read as rationals: the same cell for texts of up to
// nine decimals, a cell on either side of an edge only for a text within
// the lookup's tolerance of it, and on the globe's edges the side the text
// itself lies on, whatever its digits. Each coordinate reads as strtod reads
// it, and the fast path of plain decimals gives what the general reading gives.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/landcover.hpp"
#include "landcover/position_reading.hpp"
#include "landcover/position_text.hpp"
#include "posix/read_only_file.hpp"
#include "tests/support/fuzz_property.hpp"

namespace terrain {
namespace {

using testing_support::fuzzExpect;

// A whole number of any size, in limbs of nine decimal digits, the least
// significant first, with no zero limb at the top.
class Whole {
 public:
  // Returns the number that the decimal digits `digits` write.
  static Whole fromDigits(std::string_view digits) {
    Whole whole;
    while (!digits.empty()) {
      const std::size_t take = std::min(digits.size(), kLimbDigits);
      const std::string_view group = digits.substr(digits.size() - take);
      whole.limbs_.push_back(std::accumulate(
          group.begin(), group.end(), std::uint32_t{0},
          [](std::uint32_t limb, char c) {
            return limb * kTen + static_cast<std::uint32_t>(c - '0');
          }));
      digits.remove_suffix(take);
    }
    whole.trim();
    return whole;
  }

  // Returns `value` as a Whole.
  static Whole of(std::uint64_t value) {
    Whole whole;
    for (; value != 0; value /= kLimbBase) {
      whole.limbs_.push_back(static_cast<std::uint32_t>(value % kLimbBase));
    }
    return whole;
  }

  bool isZero() const { return limbs_.empty(); }

  // Multiplies the number by `factor`, at most a limb's base.
  void multiply(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = limb * factor + carry;
      limb = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    }
    trim();
  }

  // Adds `value`, below a limb's base.
  void add(std::uint32_t value) {
    for (std::size_t i = 0; value != 0; ++i) {
      if (i == limbs_.size()) limbs_.push_back(0);
      const std::uint64_t sum = std::uint64_t{limbs_[i]} + value;
      limbs_[i] = static_cast<std::uint32_t>(sum % kLimbBase);
      value = static_cast<std::uint32_t>(sum / kLimbBase);
    }
  }

  // Multiplies the number by kBase to the power `exponent`.
  template <std::uint64_t kBase>
  void multiplyByPower(std::size_t exponent) {
    std::uint64_t factor = 1;
    for (std::size_t i = 0; i < exponent; ++i) {
      if (factor * kBase >= kLimbBase) {
        multiply(factor);
        factor = 1;
      }
      factor *= kBase;
    }
    multiply(factor);
  }

  // Multiplies the number by 10 to the power `places`.
  void shiftDecimal(std::size_t places) {
    if (isZero()) return;
    limbs_.insert(limbs_.begin(), places / kLimbDigits, 0);
    std::uint64_t factor = 1;
    for (std::size_t i = 0; i < places % kLimbDigits; ++i) factor *= kTen;
    multiply(factor);
  }

  // Returns -1, 0 or 1 as the number is below, equal to or above `other`.
  int compare(const Whole& other) const {
    if (limbs_.size() != other.limbs_.size()) {
      return limbs_.size() < other.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      if (limbs_[i] != other.limbs_[i])
        return limbs_[i] < other.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr std::size_t kLimbDigits = 9;
  static constexpr std::uint64_t kLimbBase = 1000000000;
  static constexpr std::uint32_t kTen = 10;

  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// Degrees are compared in units of 1 / (120 * 10^9) of a degree, a
// billionth of a cell: the cells' edges, the globe's and the lookup's
// tolerance are all whole numbers of them.
constexpr std::int64_t kCellsPerDegree = LandCover::kCellsPerDegree;
constexpr std::int64_t kUnitsPerCell = 1000000000;
constexpr std::size_t kUnitsPerCellDigits = 9;
constexpr std::int64_t kWestCells = 180 * kCellsPerDegree;
constexpr std::int64_t kNorthCells = 90 * kCellsPerDegree;
// How far, in units, a text's exact value may lie from an edge for the
// lookup to put it on the other side: twice its tolerance (1e-9 of a cell),
// which covers the rounding of the text to a double too.
constexpr std::int64_t kSlackUnits = 2;
// Orders of magnitude past which a number is taken whole: below 10^-400
// it lies nearer 0 than any edge but 0 itself; above 10^308 it may be too
// large for a double, and from 10^309 on it is.
constexpr long kTinyOrder = -400;
constexpr long kLargestDoubleOrder = 308;
constexpr long kExponentCap = 1000000;
constexpr std::size_t kMostDecimals = 9;

// The exact value of a coordinate's text: sign * digits / 10^places.
struct Exact {
  enum class Kind {
    kRefused,     // no finite number as strtod reads one
    kUnmodelled,  // so near the largest double that it may round to it
    kValue,
  };
  Kind kind = Kind::kRefused;
  bool negative = false;
  Whole digits;
  std::size_t places = 0;
  // Whether the value has at most kMostDecimals decimals.
  bool nineDecimals = false;
};

// What strtod skips before a number in the C locale.
bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool startsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) !=
        word[i])
      return false;
  }
  return true;
}

constexpr std::string_view kDecimalDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
constexpr std::uint32_t kHexBase = 16;
constexpr long kBitsPerHexDigit = 4;
constexpr std::uint64_t kFive = 5;
constexpr std::uint64_t kTwo = 2;
// Binary orders of magnitude past which a hexadecimal number is taken
// whole, as kTinyOrder and kLargestDoubleOrder are for decimal ones: 2^-1340
// is below 10^-400, and from 2^1024 on a number is too large for a double.
constexpr long kTinyBits = -1340;
constexpr long kDoubleBits = 1024;

// A number's text cut into its parts: the digits of its mantissa without
// the point, the count of those after the point, and its exponent.
struct Parts {
  std::string mantissa;
  long exponent = 0;
};

// How a number is written: the digits of its mantissa, the letters that
// start its exponent (whose digits are decimal), and what each digit after
// the point takes off the exponent.
struct Notation {
  std::string_view digits;
  std::string_view markers;
  long placeWeight;
};

// Reads a number written in `notation` from `text` into `parts`. Returns
// whether the whole of `text` is such a number.
bool readParts(std::string_view text, const Notation& notation, Parts& parts) {
  const std::string_view digits = notation.digits;
  const std::string_view markers = notation.markers;
  const long placeWeight = notation.placeWeight;
  const auto isOf = [](std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
  };
  std::size_t i = 0;
  for (; i < text.size() && isOf(digits, text[i]); ++i)
    parts.mantissa += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isOf(digits, text[i]); ++i) {
      parts.mantissa += text[i];
      parts.exponent -= placeWeight;
    }
  }
  if (parts.mantissa.empty()) return false;  // inf, nan and garbage alike
  if (i < text.size() && isOf(markers, text[i])) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
      negative = text[i++] == '-';
    if (i == text.size() || !isOf(kDecimalDigits, text[i])) return false;
    long written = 0;
    for (; i < text.size() && isOf(kDecimalDigits, text[i]); ++i) {
      written = std::min(kExponentCap, written * 10 + (text[i] - '0'));
    }
    parts.exponent += negative ? -written : written;
  }
  return i == text.size();
}

// Drops the zeros before and after the digits of `parts`, each one after
// them adding `digitWeight` to the exponent, and returns a value of the sign
// `negative` gives, to be filled in from them.
Exact trimmed(Parts& parts, bool negative, long digitWeight) {
  std::string& mantissa = parts.mantissa;
  mantissa.erase(0, std::min(mantissa.find_first_not_of('0'), mantissa.size()));
  while (!mantissa.empty() && mantissa.back() == '0') {
    mantissa.pop_back();
    parts.exponent += digitWeight;
  }
  Exact exact;
  exact.kind = Exact::Kind::kValue;
  exact.negative = negative;
  return exact;
}

// Returns the exact value of a decimal number: parts.mantissa decimal
// digits times 10^parts.exponent.
Exact decimalValue(Parts parts, bool negative) {
  Exact exact = trimmed(parts, negative, 1);
  const std::string& mantissa = parts.mantissa;
  exact.nineDecimals =
      mantissa.empty() || parts.exponent >= -static_cast<long>(kMostDecimals);
  if (mantissa.empty()) return exact;
  const long order = static_cast<long>(mantissa.size()) + parts.exponent;
  if (order > kLargestDoubleOrder) {
    // From 10^309 on strtod overflows; just below, it may round to the
    // largest double or overflow.
    exact.kind = order > kLargestDoubleOrder + 1 ? Exact::Kind::kRefused
                                                 : Exact::Kind::kUnmodelled;
    return exact;
  }
  if (order < kTinyOrder) {
    exact.digits = Whole::of(1);
    exact.places = static_cast<std::size_t>(-kTinyOrder) + kMostDecimals;
    return exact;
  }
  exact.digits = Whole::fromDigits(mantissa);
  if (parts.exponent >= 0) {
    exact.digits.shiftDecimal(static_cast<std::size_t>(parts.exponent));
  } else {
    exact.places = static_cast<std::size_t>(-parts.exponent);
  }
  return exact;
}

// Returns the exact value of a hexadecimal number: parts.mantissa hex
// digits times 2^parts.exponent, as sign * digits * 5^e / 10^e for a
// negative exponent -e.
Exact hexValue(Parts parts, bool negative) {
  Exact exact = trimmed(parts, negative, kBitsPerHexDigit);
  const std::string& mantissa = parts.mantissa;
  if (mantissa.empty()) {
    exact.nineDecimals = true;
    return exact;
  }
  const auto digitValue = [](char c) {
    const auto at = static_cast<std::uint32_t>(kHexDigits.find(c));
    return at < kHexBase
               ? at
               : at - static_cast<std::uint32_t>(kHexDigits.size() - kHexBase);
  };
  // The bits of the mantissa: those of its first digit, then four a digit;
  // and the zero bits at its end.
  long bits = static_cast<long>(mantissa.size() - 1) * kBitsPerHexDigit;
  for (std::uint32_t first = digitValue(mantissa.front()); first != 0;
       first >>= 1)
    ++bits;
  long trailingZeros = 0;
  for (std::uint32_t last = digitValue(mantissa.back()); (last & 1U) == 0;
       last >>= 1) {
    ++trailingZeros;
  }
  exact.nineDecimals =
      parts.exponent + trailingZeros >= -static_cast<long>(kMostDecimals);
  const long order = bits + parts.exponent;
  if (order > kDoubleBits)
    return Exact{};  // refused: beyond the largest double
  if (order == kDoubleBits) {
    exact.kind = Exact::Kind::kUnmodelled;
    return exact;
  }
  if (order < kTinyBits) {
    exact.digits = Whole::of(1);
    exact.places = static_cast<std::size_t>(-kTinyOrder) + kMostDecimals;
    exact.nineDecimals = false;
    return exact;
  }
  for (const char c : mantissa) {
    exact.digits.multiply(kHexBase);
    exact.digits.add(digitValue(c));
  }
  if (parts.exponent >= 0) {
    exact.digits.multiplyByPower<kTwo>(
        static_cast<std::size_t>(parts.exponent));
  } else {
    exact.places = static_cast<std::size_t>(-parts.exponent);
    exact.digits.multiplyByPower<kFive>(exact.places);
  }
  return exact;
}

// Reads `text` as a floating-point number of the C locale, decimal or
// hexadecimal, white space around it allowed, into its exact value.
Exact readExact(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  Parts parts;
  if (startsWithNoCase(text, "0x")) {
    // Without a hex digit after it, the x is garbage after a 0.
    if (!readParts(text.substr(2), {kHexDigits, "pP", kBitsPerHexDigit},
                   parts)) {
      return Exact{};
    }
    return hexValue(std::move(parts), negative);
  }
  if (!readParts(text, {kDecimalDigits, "eE", 1}, parts)) return Exact{};
  return decimalValue(std::move(parts), negative);
}

// Returns -1, 0 or 1 as `value` (kValue) is below, equal to or above
// `units` units.
int compareUnits(const Exact& value, std::int64_t units) {
  const int unitsSign = units < 0 ? -1 : units > 0 ? 1 : 0;
  if (value.digits.isZero()) return -unitsSign;
  const int sign = value.negative ? -1 : 1;
  if (sign != unitsSign) return sign;
  Whole left = value.digits;
  left.multiply(static_cast<std::uint64_t>(kCellsPerDegree));
  left.shiftDecimal(kUnitsPerCellDigits);
  Whole right =
      Whole::of(static_cast<std::uint64_t>(units < 0 ? -units : units));
  right.shiftDecimal(value.places);
  return sign * left.compare(right);
}

// Returns the greatest of 0..`most` for which `holds` is true, or -1.
template <typename Holds>
std::int64_t greatest(std::int64_t most, Holds holds) {
  std::int64_t low = -1;
  std::int64_t high = most + 1;
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    (holds(middle) ? low : high) = middle;
  }
  return low;
}

// Returns floor((longitude + 180) * 120 - slack / 10^9): the column of a
// longitude moved west by `slack` billionths of a cell (east for a negative
// one).
std::int64_t columnOf(const Exact& longitude, std::int64_t slack) {
  return greatest(LandCover::kColumns, [&](std::int64_t column) {
    return compareUnits(longitude,
                        (column - kWestCells) * kUnitsPerCell + slack) >= 0;
  });
}

// Returns floor((90 - latitude) * 120 - slack / 10^9).
std::int64_t rowOf(const Exact& latitude, std::int64_t slack) {
  return greatest(LandCover::kRows, [&](std::int64_t row) {
    return compareUnits(latitude,
                        (kNorthCells - row) * kUnitsPerCell - slack) <= 0;
  });
}

bool within(const Exact& value, std::int64_t edgeCells) {
  return compareUnits(value, -edgeCells * kUnitsPerCell) >= 0 &&
         compareUnits(value, edgeCells * kUnitsPerCell) <= 0;
}

// A LandCover that reads no file: it tells which cell a lookup asked for.
class CellRecorder : public LandCover {
 public:
  CellRecorder() : LandCover(posix::ReadOnlyFile()) {}
  // LandCover's own parameters, which this overrides.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  std::int32_t cellAt(std::int32_t column, std::int32_t row) override {
    column_ = column;
    row_ = row;
    return 0;
  }
  // Returns the cell that valueAt asks for at the position, or nothing for
  // one that lands on no cell.
  std::optional<std::pair<std::int64_t, std::int64_t>> cellOf(double longitude,
                                                              double latitude) {
    column_ = -1;
    if (valueAt(longitude, latitude) == kNoValue) return std::nullopt;
    return std::make_pair(std::int64_t{column_}, std::int64_t{row_});
  }

 private:
  std::int32_t column_ = -1;
  std::int32_t row_ = -1;
};

// Returns the number strtod reads from the whole of `text`, white space
// around it allowed, when it is finite; the reading parseCoordinate
// promises.
std::optional<double> strtodReading(std::string_view text) {
  const std::string terminated(text);
  char* end = nullptr;
  const double value = std::strtod(terminated.c_str(), &end);
  if (end == terminated.c_str()) return std::nullopt;
  const auto consumed = static_cast<std::size_t>(end - terminated.c_str());
  for (std::size_t i = consumed; i < terminated.size(); ++i) {
    if (!isWhiteSpace(terminated[i])) return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

bool sameDouble(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return a.has_value() == b.has_value();
  // Finite doubles, told apart by value and by the sign of a zero.
  return *a == *b && std::signbit(*a) == std::signbit(*b);
}

// Checks the cell the lookup gives the texts against the exact values.
void checkCell(const PositionText& text, const PositionReading& reading) {
  const Exact longitude = readExact(text.longitude);
  const Exact latitude = readExact(text.latitude);
  using Kind = Exact::Kind;
  using Outcome = PositionReading::Outcome;
  if (longitude.kind == Kind::kRefused) {
    fuzzExpect(reading.outcome == Outcome::kLongitudeNotANumber,
               "a longitude that is no number is refused");
    return;
  }
  if (longitude.kind == Kind::kUnmodelled) return;
  fuzzExpect(reading.outcome != Outcome::kLongitudeNotANumber,
             "a longitude that is a number is read");
  if (latitude.kind == Kind::kRefused) {
    fuzzExpect(reading.outcome == Outcome::kLatitudeNotANumber,
               "a latitude that is no number is refused");
    return;
  }
  if (latitude.kind == Kind::kUnmodelled) return;
  fuzzExpect(reading.isNumber(), "a latitude that is a number is read");

  const bool onGlobe =
      within(longitude, kWestCells) && within(latitude, kNorthCells);
  fuzzExpect(onGlobe == (reading.outcome == Outcome::kOnTheGlobe),
             "the text decides whether the position is on the globe");
  CellRecorder recorder;
  const auto cell = recorder.cellOf(reading.longitude, reading.latitude);
  fuzzExpect(onGlobe == cell.has_value(),
             "a position on the globe reads a cell");
  if (!cell) return;

  const bool exactly = longitude.nineDecimals && latitude.nineDecimals;
  const std::int64_t slack = exactly ? 0 : kSlackUnits;
  const auto clampColumn = [](std::int64_t c) {
    return std::clamp<std::int64_t>(c, 0, LandCover::kColumns - 1);
  };
  const auto clampRow = [](std::int64_t r) {
    return std::clamp<std::int64_t>(r, 0, LandCover::kRows - 1);
  };
  // Longitude 180 is the meridian of -180.
  const bool antimeridian =
      compareUnits(longitude, kWestCells * kUnitsPerCell) == 0;
  const std::int64_t westmost =
      antimeridian ? 0 : clampColumn(columnOf(longitude, slack));
  const std::int64_t eastmost =
      antimeridian ? 0 : clampColumn(columnOf(longitude, -slack));
  fuzzExpect(
      cell->first >= westmost && cell->first <= eastmost,
      exactly
          ? "the column is exact decimal arithmetic's"
          : "the column is exact decimal arithmetic's within the tolerance");
  const std::int64_t northmost = clampRow(rowOf(latitude, slack));
  const std::int64_t southmost = clampRow(rowOf(latitude, -slack));
  fuzzExpect(
      cell->second >= northmost && cell->second <= southmost,
      exactly ? "the row is exact decimal arithmetic's"
              : "the row is exact decimal arithmetic's within the tolerance");
}

}  // namespace
}  // namespace terrain

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using terrain::testing_support::fuzzExpect;
  const std::string_view line = terrain::testing_support::fuzzBytes(data, size);
  const std::optional<terrain::PositionText> text =
      terrain::splitPosition(line);
  const std::optional<terrain::PlainPosition> plain =
      terrain::readPlainPosition(line);
  fuzzExpect(!plain || text, "a plain position splits as a position");
  // The same line as the geometry of a CSV record.
  const terrain::WktPoint point = terrain::readWktPoint(line);
  if (point.kind == terrain::WktPoint::Kind::kPoint) {
    terrain::checkCell(point.position, terrain::readPosition(point.position));
  }
  if (!text) return 0;

  for (const std::string_view coordinate : {text->longitude, text->latitude}) {
    fuzzExpect(terrain::sameDouble(terrain::parseCoordinate(coordinate),
                                   terrain::strtodReading(coordinate)),
               "a coordinate reads as strtod reads it");
  }
  const terrain::PositionReading reading = terrain::readPosition(*text);
  if (plain) {
    fuzzExpect(plain->text.longitude == text->longitude &&
                   plain->text.latitude == text->latitude,
               "the fast path splits the line as splitPosition does");
    fuzzExpect(
        reading.outcome == terrain::PositionReading::Outcome::kOnTheGlobe &&
            terrain::sameDouble(plain->longitude, reading.longitude) &&
            terrain::sameDouble(plain->latitude, reading.latitude),
        "the fast path reads the position as readPosition does");
    fuzzExpect(terrain::sameDouble(plain->longitude,
                                   terrain::strtodReading(text->longitude)) &&
                   terrain::sameDouble(plain->latitude,
                                       terrain::strtodReading(text->latitude)),
               "the fast path reads each plain decimal as strtod does");
  }
  terrain::checkCell(*text, reading);
  return 0;
}
