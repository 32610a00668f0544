#include "tile_batch/sweep_start.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "text/shell_words.hpp"

namespace terrain {
namespace {

// The longitudes where placement ends each row: -180 is the west edge of
// the westernmost bucket, and only a position on 180 itself gets lon 180.
constexpr double kWestEdge = -180.0;
constexpr int kEastEdgeLon = 180;
// From this whole-degree latitude on, a bucket lies past the pole: off the
// globe, though placement and the packed index still reach it.
constexpr int kPoleLat = 90;
// The width of the polar rows' buckets: each is the whole row.
constexpr double kPolarWidth = 360.0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns false for a bucket that the packed index decodes but that lies
// off the globe: north of the pole, or a column east of longitude 180,
// where only the bucket a position on 180 itself is placed in begins.
bool onTheGlobe(const Bucket& bucket) {
  return bucket.lat() < kPoleLat &&
         (bucket.lon() < kEastEdgeLon || bucket.x() == 0);
}

// Returns the row of `bucket` counted in bucket heights north of the
// equator: the same for every bucket of one row.
int rowNumber(const Bucket& bucket) {
  return bucket.lat() * Bucket::kRowsPerDegree + bucket.y();
}

// Returns the latitude of the centre of the row `rows` rows north of the
// row of `bucket`.
double rowCentre(const Bucket& bucket, int rows) {
  return (rowNumber(bucket) + rows + 0.5) * Bucket::kHeight;
}

std::string_view refusalReason(StartRefusal refusal) {
  switch (refusal) {
    case StartRefusal::kNotANumber:
      return "not a decimal number";
    case StartRefusal::kOutOfRange:
      return "too large for a bucket index";
    case StartRefusal::kNotInGrid:
      return "not a bucket of the grid";
    case StartRefusal::kOutsideSweep:
    case StartRefusal::kNone:
      break;
  }
  return "a bucket the sweep never visits";
}

}  // namespace

IndexReading readIndex(std::string_view text) {
  IndexReading reading;
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
    return reading;
  }
  std::uint64_t value = 0;
  const std::from_chars_result end =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (end.ec == std::errc::result_out_of_range ||
      value > static_cast<std::uint64_t>(Bucket::kLargestIndex)) {
    reading.refusal = StartRefusal::kOutOfRange;
    return reading;
  }
  reading.bucket = Bucket::fromIndex(static_cast<long>(value));
  if (reading.bucket && !onTheGlobe(*reading.bucket)) reading.bucket.reset();
  reading.refusal =
      reading.bucket ? StartRefusal::kNone : StartRefusal::kNotInGrid;
  return reading;
}

StartRefusal seekStart(std::string_view text, SweepWalk& walk) {
  const IndexReading reading = readIndex(text);
  if (!reading.bucket) return reading.refusal;
  const long index = reading.bucket->index();
  for (; !walk.done(); walk.advance()) {
    if (walk.bucket().index() == index) return StartRefusal::kNone;
  }
  return StartRefusal::kOutsideSweep;
}

UnvisitedPart unvisitedPart(const Bucket& bucket) {
  if (bucket.lon() == kEastEdgeLon) return UnvisitedPart::kEastEdge;
  const int firstRow = rowNumber(SweepWalk().bucket());
  if (rowNumber(bucket) < firstRow) return UnvisitedPart::kSouthernRows;
  if (rowNumber(bucket) == firstRow) return UnvisitedPart::kFirstRowWest;
  return bucket.width() == kPolarWidth ? UnvisitedPart::kPolarWest
                                       : UnvisitedPart::kEightDegreeWest;
}

std::string_view unvisitedPartText(UnvisitedPart part) {
  switch (part) {
    case UnvisitedPart::kSouthernRows:
      return "it lies south of latitude 68.75, where the sweep starts";
    case UnvisitedPart::kFirstRowWest:
      return "it lies on the sweep's first row, west of longitude -152.9, "
             "where the sweep enters that row";
    case UnvisitedPart::kEightDegreeWest:
      return "it is the 4-degree bucket at longitude -180 of an 8-degree "
             "row, which the sweep starts at -176";
    case UnvisitedPart::kPolarWest:
      return "it is a polar row's bucket at longitude -180, a row the sweep "
             "visits as its bucket at longitude 0";
    case UnvisitedPart::kEastEdge:
      break;
  }
  return "it lies on longitude 180, past the last bucket of its row";
}

std::vector<Bucket> unvisitedNorthernBuckets() {
  const Bucket first = SweepWalk().bucket();
  std::vector<Bucket> buckets;
  // The first row, from its westernmost bucket to the sweep's start.
  const double firstRow = rowCentre(first, 0);
  const double width = first.width();
  for (double lon = kWestEdge + width / 2;; lon += width) {
    const Bucket bucket(lon, firstRow);
    if (bucket.index() == first.index()) break;
    buckets.push_back(bucket);
  }
  // Every later row starts at the centre of its westernmost bucket, which
  // misses the buckets that the -180 limit of placement cut short or made.
  for (int rows = 1;; ++rows) {
    const double latitude = rowCentre(first, rows);
    if (latitude > kPoleLat) break;
    const Bucket west(kWestEdge, latitude);
    const Bucket entered(kWestEdge + Bucket(0, latitude).width() / 2, latitude);
    if (west.index() != entered.index()) buckets.push_back(west);
  }
  return buckets;
}

std::string refusalLine(std::string_view text, StartRefusal refusal,
                        std::string_view option) {
  std::string line = std::string(option) + " " + shellWord(text) + ": " +
                     std::string(refusalReason(refusal));
  const IndexReading reading = readIndex(text);
  if (refusal == StartRefusal::kOutsideSweep && reading.bucket) {
    line += ": ";
    line += unvisitedPartText(unvisitedPart(*reading.bucket));
    line += " (--tile builds it on its own)";
  }
  return line;
}

}  // namespace terrain
