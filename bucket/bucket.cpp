#include "bucket/bucket.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace terrain {
namespace {

// Latitude bands from north to south: each row's span holds from its lower
// bound (inclusive) up to the bound of the row above it.
struct SpanBand {
  double southBound;
  // cppcheck-suppress unusedStructMember ; read through find_if's iterator
  double span;
};

using SpanTable = std::array<SpanBand, 14>;
constexpr SpanTable kSpanBands = {{
    {89.0, 360.0},
    {88.0, 8.0},
    {86.0, 4.0},
    {83.0, 2.0},
    {76.0, 1.0},
    {62.0, 0.5},
    {22.0, 0.25},
    {-22.0, 0.125},
    {-62.0, 0.25},
    {-76.0, 0.5},
    {-83.0, 1.0},
    {-86.0, 2.0},
    {-88.0, 4.0},
    {-89.0, 8.0},
}};
constexpr double kPolarSpan = 360.0;

// Tolerance of the whole-degree rule, so that a negative coordinate a hair
// below a whole degree through rounding is not moved one degree west.
constexpr double kEpsilon = 1e-7;

// The westernmost bucket of an 8-degree band starts at -180, 4 degrees short
// of the multiple of 8 it would otherwise start on.
constexpr int kCutShortLon = -180;
constexpr int kCutShortNorthLat = 88;
constexpr int kCutShortSouthLat = -89;
constexpr double kCutShortWidth = 4.0;

constexpr int kDegreesPerTenChunk = 10;

// Where in its cell a packed index's bucket is looked for: the centre.
constexpr double kHalf = 0.5;
// Columns are as wide as the row's span up to one degree; a wider bucket has
// only column 0, and its cell is found from any point of its first degree.
constexpr double kWidestColumn = 1.0;

// Returns floor(v), except that a negative v less than kEpsilon below a whole
// number is taken as that number.
int wholeDegrees(double v) {
  const int truncated = static_cast<int>(v);
  if (v >= 0.0 || std::fabs(v - truncated) < kEpsilon) return truncated;
  return truncated - 1;
}

// Returns value / divisor rounded toward minus infinity, times divisor.
int floorToMultiple(int value, int divisor) {
  const int quotient = value / divisor;
  const bool inexact = value % divisor != 0;
  return (inexact && value < 0 ? quotient - 1 : quotient) * divisor;
}

}  // namespace

double bucketSpan(double latitude) {
  // NaN meets no bound and falls through to the polar span.
  const SpanTable::const_iterator band = std::find_if(
      kSpanBands.begin(), kSpanBands.end(),
      [latitude](const SpanBand& b) { return latitude >= b.southBound; });
  return band != kSpanBands.end() ? band->span : kPolarSpan;
}

Path::Path(std::string text) : text_(std::move(text)) {
  // Index 1 is left alone: it is the colon of a drive prefix on systems that
  // have them, and never a separator worth rewriting.
  constexpr std::size_t kKeptIndex = 1;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (i != kKeptIndex && text_[i] == '\\') text_[i] = '/';
  }
}

Bucket::Bucket(double longitude, double latitude) noexcept {
  set(longitude, latitude);
}

void Bucket::set(double longitude, double latitude) noexcept {
  const double span = bucketSpan(latitude);
  int wholeLon = wholeDegrees(longitude);
  int column = 0;
  if (span <= 1.0) {
    column = static_cast<int>((longitude - wholeLon) / span);
  } else {
    wholeLon =
        static_cast<int>(std::floor((wholeLon + kEpsilon) / span) * span);
    if (wholeLon < -kLonOffset) wholeLon = -kLonOffset;
  }
  const int wholeLat = wholeDegrees(latitude);
  const int row = static_cast<int>((latitude - wholeLat) * kRowsPerDegree);

  lon_ = static_cast<std::int16_t>(wholeLon);
  lat_ = static_cast<std::int16_t>(wholeLat);
  x_ = static_cast<std::int8_t>(column);
  y_ = static_cast<std::int8_t>(row);
}

double Bucket::width() const {
  if (lon_ == kCutShortLon &&
      (lat_ == kCutShortNorthLat || lat_ == kCutShortSouthLat)) {
    return kCutShortWidth;
  }
  return bucketSpan(lat_ + y_ * kHeight + kHeight / 2);
}

long Bucket::index() const {
  // Multiplied rather than shifted: off the globe a field's offset value is
  // negative, and so is the index.
  return (lon_ + kLonOffset) * (1L << kLonShift) +
         (lat_ + kLatOffset) * (1L << kLatShift) + y_ * (1L << kYShift) +
         x_ * (1L << kXShift);
}

std::optional<Bucket> Bucket::fromIndex(long index) {
  if (index < 0 || index > kLargestIndex) return std::nullopt;
  const long fieldLon = (index >> kLonShift & kLonMask) - kLonOffset;
  const long fieldLat = (index >> kLatShift & kLatMask) - kLatOffset;
  const long fieldY = index >> kYShift & kYMask;
  const long fieldX = index >> kXShift & kXMask;
  const double latitude = static_cast<double>(fieldLat) +
                          (static_cast<double>(fieldY) + kHalf) * kHeight;
  const double columnWidth = std::min(bucketSpan(latitude), kWidestColumn);
  const double longitude = static_cast<double>(fieldLon) +
                           (static_cast<double>(fieldX) + kHalf) * columnWidth;
  const Bucket bucket(longitude, latitude);
  if (bucket.index() != index) return std::nullopt;
  return bucket;
}

std::string Bucket::indexString() const { return std::to_string(index()); }

std::string Bucket::basePath() const {
  const int tenLon = floorToMultiple(lon_, kDegreesPerTenChunk);
  const int tenLat = floorToMultiple(lat_, kDegreesPerTenChunk);
  const char ew = tenLon < 0 ? 'w' : 'e';
  const char ns = tenLat < 0 ? 's' : 'n';
  // Widest possible text: "w180s90/w180s90" and the terminator; even 16-bit
  // fields far off the globe fit, so the text is never cut short.
  constexpr int kTextSize = 32;
  std::array<char, kTextSize> text{};
  const int length =
      std::snprintf(text.data(), text.size(), "%c%03d%c%02d/%c%03d%c%02d", ew,
                    std::abs(tenLon), ns, std::abs(tenLat), ew, std::abs(lon_),
                    ns, std::abs(lat_));
  const int kept = std::clamp(length, 0, kTextSize - 1);
  return Path(std::string(text.data(), static_cast<std::size_t>(kept))).str();
}

}  // namespace terrain
