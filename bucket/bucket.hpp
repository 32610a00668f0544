#ifndef TERRAIN_BUCKET_BUCKET_HPP_
#define TERRAIN_BUCKET_BUCKET_HPP_

#include <cstdint>
#include <optional>
#include <string>

namespace terrain {

// Returns the width, in degrees of longitude, of the buckets in the row at
// `latitude` (degrees), from 0.125 at the equator to 360 at the poles (and
// for NaN). Every band's lower bound is inclusive on both hemispheres, so 22
// gives 0.25 but -22 gives 0.125.
double bucketSpan(double latitude);

// A directory path as text, with backslash separators turned into forward
// slashes everywhere except the second character, which is never changed
// (it may belong to a drive letter prefix such as "c:"). Nothing else is
// altered: doubled, leading and trailing separators stay.
class Path {
 public:
  // Copies `text` and normalises its separators.
  explicit Path(std::string text);

  // Returns the normalised text.
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// One terrain tile of the world-wide grid: 1/8 degree tall, and from 1/8 to
// 360 degrees wide depending on its latitude band (see `bucketSpan`).
//
// A bucket is named by the whole-degree chunk it lies in and by its column
// and row inside that chunk:
//
//   field  type     range       meaning
//   lon    int16    -180..180   whole-degree longitude; for buckets wider than
//                               one degree, the west edge (a multiple of the
//                               width, clamped to -180)
//   lat    int16     -90..90    whole-degree latitude
//   x      int8        0..7     column in the chunk, eastward; 0 when wider
//                               than one degree
//   y      int8        0..7     row in the chunk, northward
//
// The packed index puts the four fields side by side in one 23-bit integer:
//
//   bit  22            14 13           6 5     3 2     0
//       +----------------+--------------+-------+-------+
//       |   lon + 180    |   lat + 90   |   y   |   x   |
//       |  9 bits 0..360 | 8 bits 0..180| 0..7  | 0..7  |
//       +----------------+--------------+-------+-------+
//
// Placement works on any pair of finite doubles within +-32767 degrees;
// positions off the globe are placed by the same formulas, not rejected.
// `fromIndex` is the inverse of `index` on the buckets of the grid.
class Bucket {
 public:
  // Bit positions and widths of the fields in the packed index, and the
  // masks that take a field out of an index shifted down by its position.
  static constexpr int kLonShift = 14;
  static constexpr int kLonBits = 9;
  static constexpr long kLonMask = (1L << kLonBits) - 1;
  static constexpr int kLatShift = 6;
  static constexpr int kLatBits = 8;
  static constexpr long kLatMask = (1L << kLatBits) - 1;
  static constexpr int kYShift = 3;
  static constexpr int kYBits = 3;
  static constexpr long kYMask = (1L << kYBits) - 1;
  static constexpr int kXShift = 0;
  static constexpr int kXBits = 3;
  static constexpr long kXMask = (1L << kXBits) - 1;
  // Added to lon and lat in the index, so that on the globe they count from 0.
  static constexpr int kLonOffset = 180;
  static constexpr int kLatOffset = 90;
  // Bucket rows in one degree of latitude, and so the height of every bucket.
  static constexpr int kRowsPerDegree = 8;
  static constexpr double kHeight = 1.0 / kRowsPerDegree;
  // The largest packed index of the grid: every field at its widest, lon
  // 180 and lat 90 included.
  static constexpr long kLargestIndex =
      (2L * kLonOffset << kLonShift) | (2L * kLatOffset << kLatShift) |
      (kYMask << kYShift) | (kXMask << kXShift);

  // Returns the bucket whose packed index is `index`: the one placement
  // gives for the centre of the cell its fields name. Returns nothing when
  // no placement gives that index: a negative index or one above
  // kLargestIndex, or a column its row does not have (x past the row's last
  // column, or lon not the west edge of a bucket wider than one degree).
  // Fields past the globe that placement still reaches, such as lat 90 or
  // lon 180, decode as placement gives them.
  static std::optional<Bucket> fromIndex(long index);

  // Builds the bucket that contains the position (degrees, east and north
  // positive), as `set` does.
  Bucket(double longitude, double latitude) noexcept;

  // Places this bucket on the one that contains the position (degrees, east
  // and north positive). A negative coordinate less than 1e-7 below a whole
  // degree counts as that whole degree; positive ones get no such tolerance.
  void set(double longitude, double latitude) noexcept;

  // Returns the whole-degree longitude, or the west edge of a wide bucket.
  int lon() const { return lon_; }
  // Returns the whole-degree latitude of the bucket's chunk.
  int lat() const { return lat_; }
  // Returns the column inside the one-degree chunk, 0..7.
  int x() const { return x_; }
  // Returns the row inside the one-degree chunk, 0..7.
  int y() const { return y_; }

  // Returns the bucket height in degrees of latitude: always 0.125. Asked of
  // each bucket like width(), though the answer is the same for all.
  // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
  double height() const { return kHeight; }

  // Returns the bucket width in degrees of longitude: the span of the row at
  // the bucket's centre latitude, except 4 for the westernmost bucket of the
  // two 8-degree bands (lon -180 at lat 88 or -89), cut short by the -180
  // limit of placement.
  double width() const;

  // Returns the packed index (see the class comment).
  long index() const;

  // Returns the packed index as a signed decimal integer, without padding.
  std::string indexString() const;

  // Returns the two-level directory of the bucket's files, its ten-degree
  // chunk then its one-degree chunk, such as "w160n60/w153n68".
  std::string basePath() const;

 private:
  std::int16_t lon_ = 0;
  std::int16_t lat_ = 0;
  std::int8_t x_ = 0;
  std::int8_t y_ = 0;
};

}  // namespace terrain

#endif  // TERRAIN_BUCKET_BUCKET_HPP_
