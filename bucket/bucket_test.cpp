#include "bucket/bucket.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/failure_sample.hpp"

namespace terrain {
namespace {

struct PlacementCase {
  double longitude;
  double latitude;
  int lon;
  int x;
  int lat;
  int y;
  long index;
  const char* basePath;
  double width;
};

// Index and base path are file names in existing terrain trees: they must
// match to the character.
constexpr PlacementCase kPlacementCases[] = {
    {-152.9, 68.8125, -153, 0, 68, 6, 452528, "w160n60/w153n68", 0.5},
    {0, 0, 0, 0, 0, 0, 2954880, "e000n00/e000n00", 0.125},
    {-0.5, -0.5, -1, 4, -1, 4, 2938468, "w010s10/w001s01", 0.125},
    {-0.0625, -0.0625, -1, 7, -1, 7, 2938495, "w010s10/w001s01", 0.125},
    {-3.0, 1.0, -3, 0, 1, 0, 2905792, "w010n00/w003n01", 0.125},
    {5, 84.2, 4, 0, 84, 1, 3025800, "e000n80/e004n84", 2},
    {-7, 88.5, -8, 0, 88, 4, 2829472, "w010n80/w008n88", 8},
    {10, 89.5, 0, 0, 89, 4, 2960608, "e000n80/e000n89", 360},
    {-179.9, 89.5, -180, 0, 89, 4, 11488, "w180n80/w180n89", 360},
    {-179.9, 88.5, -180, 0, 88, 4, 11424, "w180n80/w180n88", 4},
    {-180, -88.5, -180, 0, -89, 4, 96, "w180s90/w180s89", 4},
    {180, 0, 180, 0, 0, 0, 5904000, "e180n00/e180n00", 0.125},
    {0, -22.0625, 0, 0, -23, 7, 2953464, "e000s30/e000s23", 0.25},
    // Whole-degree rule: a hair below a negative whole degree stays on it, a
    // hair below a positive one does not.
    {-3.00000005, 1.0, -3, 0, 1, 0, 2905792, "w010n00/w003n01", 0.125},
    {-3.0000002, 1.0, -4, 7, 1, 0, 2889415, "w010n00/w004n01", 0.125},
    {2.99999999, 1.0, 2, 7, 1, 0, 2987719, "e000n00/e002n01", 0.125},
    // Off the globe the same formulas apply, and the index goes negative.
    {-200.5, -95.3, -180, 0, -96, 5, -344, "w180s100/w180s96", 360},
    // The first three buckets of a sweep.
    {-152.4, 68.8125, -153, 1, 68, 6, 452529, "w160n60/w153n68", 0.5},
    {-151.9, 68.8125, -152, 0, 68, 6, 468912, "w160n60/w152n68", 0.5},
};

TEST(BucketTest, PlacementIndexBasePathAndWidth) {
  for (const PlacementCase& c : kPlacementCases) {
    SCOPED_TRACE(testing::Message()
                 << "position (" << c.longitude << ", " << c.latitude << ")");
    const Bucket b(c.longitude, c.latitude);
    EXPECT_EQ(b.lon(), c.lon);
    EXPECT_EQ(b.x(), c.x);
    EXPECT_EQ(b.lat(), c.lat);
    EXPECT_EQ(b.y(), c.y);
    EXPECT_EQ(b.index(), c.index);
    EXPECT_EQ(b.indexString(), std::to_string(c.index));
    EXPECT_EQ(b.basePath(), c.basePath);
    EXPECT_EQ(b.width(), c.width);
    EXPECT_EQ(b.height(), 0.125);
  }
}

TEST(BucketTest, FromIndexGivesTheBucketOfTheIndexOrNothing) {
  // Every placement above on the globe decodes to its own fields.
  for (const PlacementCase& c : kPlacementCases) {
    const std::optional<Bucket> b = Bucket::fromIndex(c.index);
    if (c.index < 0) {
      EXPECT_FALSE(b) << "index " << c.index;
      continue;
    }
    ASSERT_TRUE(b) << "index " << c.index;
    EXPECT_EQ(b->lon(), c.lon) << "index " << c.index;
    EXPECT_EQ(b->x(), c.x) << "index " << c.index;
    EXPECT_EQ(b->lat(), c.lat) << "index " << c.index;
    EXPECT_EQ(b->y(), c.y) << "index " << c.index;
  }
  struct Case {
    long index;
    const char* why;
  };
  constexpr Case kNoBucket[] = {
      {-1, "negative"},
      {452533, "column 5 in a row of half-degree buckets, which has two"},
      {2960633, "column 1 in a polar row, which has one bucket"},
      {2845856, "lon -7 in a row of 8-degree buckets, whose edge is -8"},
      {Bucket::kLargestIndex, "column 7 of the widest fields"},
      {Bucket::kLargestIndex + 1, "past the widest fields"},
  };
  for (const Case& c : kNoBucket) {
    EXPECT_FALSE(Bucket::fromIndex(c.index)) << c.index << ": " << c.why;
  }
}

// The sweep over every index is split by rows into shards that run as
// tests of their own, side by side, as the one over every position below.
constexpr int kIndexShards = 8;
constexpr int kGlobeRows = 2 * Bucket::kLatOffset * Bucket::kRowsPerDegree;

// Decodes each value whose lat and y fields are `lat` and `y`, in the order
// of the values, and adds to `failures` each bucket that does not encode
// back to its value or, on the globe west of 180, does not start where the
// one before it in its row, `nextWestEdge[row]`, ended.
void checkRowOfIndexes(long lat, long y, std::vector<double>& nextWestEdge,
                       testing_support::FailureSample& failures) {
  constexpr double kPolarWidth = 360;
  for (long lon = 0; lon <= Bucket::kLonMask; ++lon) {
    for (long x = 0; x <= Bucket::kXMask; ++x) {
      const long index = (lon << Bucket::kLonShift) |
                         (lat << Bucket::kLatShift) | (y << Bucket::kYShift) |
                         (x << Bucket::kXShift);
      const std::optional<Bucket> b = Bucket::fromIndex(index);
      if (index > Bucket::kLargestIndex || !b) continue;
      if (b->index() != index) {
        failures.add(testing::Message()
                     << "index " << index << " decodes to a bucket of index "
                     << b->index());
        continue;
      }
      const int row =
          (b->lat() + Bucket::kLatOffset) * Bucket::kRowsPerDegree + b->y();
      if (row >= kGlobeRows || b->lon() >= Bucket::kLonOffset) continue;
      const double width =
          b->width() == kPolarWidth ? kPolarWidth / 2 : b->width();
      const double west = b->lon() + b->x() * width;
      double& expected = nextWestEdge[static_cast<std::size_t>(row)];
      if (west != expected) {
        failures.add(testing::Message() << "index " << index << " starts at "
                                        << west << ", not " << expected);
      }
      expected = west + width;
    }
  }
}

class EveryIndexTest : public testing::TestWithParam<int> {};

TEST_P(EveryIndexTest, FromIndexIsTheInverseOfIndexOverTheWholeGrid) {
  // Every value up to the largest index: what decodes encodes back to it,
  // and on the globe the buckets decoded from a row, west of 180, cover it
  // from -180 to 180 edge to edge, once. Indexes grow with lon first, so
  // each row's buckets come west to east. The sweep's buckets are among
  // them. The last bucket of a row of 8-degree buckets, whose first is cut
  // short at -180, reaches past 180 by the width it stands out. A polar row,
  // whose one span is the whole circle, has two buckets as placement names
  // them: lon -180 west of the prime meridian, lon 0 east of it. Each shard
  // takes the values of the rows of lat and y fields whose number it has.
  const int shard = GetParam();
  std::vector<double> nextWestEdge(kGlobeRows, -Bucket::kLonOffset);
  testing_support::FailureSample failures;
  for (long lat = 0; lat <= Bucket::kLatMask; ++lat) {
    for (long y = 0; y <= Bucket::kYMask; ++y) {
      if ((lat * Bucket::kRowsPerDegree + y) % kIndexShards == shard) {
        checkRowOfIndexes(lat, y, nextWestEdge, failures);
      }
    }
  }
  EXPECT_EQ(failures.count(), 0);
  for (int row = shard; row < kGlobeRows; row += kIndexShards) {
    EXPECT_GE(nextWestEdge[static_cast<std::size_t>(row)], Bucket::kLonOffset)
        << "row " << row << " is not covered to 180";
  }
}

INSTANTIATE_TEST_SUITE_P(BucketPropertyTest, EveryIndexTest,
                         testing::Range(0, kIndexShards));

TEST(BucketTest, SetReplacesEveryField) {
  Bucket b(-0.0625, -0.0625);
  b.set(5, 84.2);
  EXPECT_EQ(b.indexString(), "3025800");
  EXPECT_EQ(b.basePath(), "e000n80/e004n84");
}

TEST(BucketSpanTest, BandEdgesAreInclusiveBelowOnBothHemispheres) {
  struct Case {
    double latitude;
    double span;
  };
  constexpr Case kCases[] = {
      {90, 360},    {89, 360},       {88.999, 8},     {88, 8},
      {87.9, 4},    {86, 4},         {85.9, 2},       {83, 2},
      {82.9, 1},    {76, 1},         {75.9, 0.5},     {62, 0.5},
      {61.9, 0.25}, {22, 0.25},      {21.999, 0.125}, {0, 0.125},
      {-22, 0.125}, {-22.001, 0.25}, {-62, 0.25},     {-62.001, 0.5},
      {-76, 0.5},   {-76.001, 1},    {-83, 1},        {-83.001, 2},
      {-86, 2},     {-86.001, 4},    {-88, 4},        {-88.001, 8},
      {-89, 8},     {-89.001, 360},  {-90, 360},      {NAN, 360},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(bucketSpan(c.latitude), c.span) << "latitude " << c.latitude;
  }
}

TEST(PathTest, NormalisesBackslashesExceptTheSecondCharacter) {
  struct Case {
    const char* text;
    const char* normalised;
  };
  constexpr Case kCases[] = {
      {"\\\\a\\b", "/\\a/b"},
      {"c:\\work\\DEM-3\\", "c:/work/DEM-3/"},
      {"a//b/", "a//b/"},
      {"", ""},
      {"\\", "/"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Path(c.text).str(), c.normalised) << "text " << c.text;
  }
}

// Returns whether `b` contains the position: its west edge <= longitude <
// east edge and its south edge <= latitude < north edge, up to the tolerance
// the whole-degree rule grants negative coordinates, with its column and row
// in range for its width.
bool containsPosition(const Bucket& b, double longitude, double latitude) {
  constexpr double kTolerance = 1e-7;
  const double width = b.width();
  const double west = b.lon() + b.x() * width;
  const double south = b.lat() + b.y() * b.height();
  const bool inside =
      west - kTolerance <= longitude && longitude < west + width &&
      south - kTolerance <= latitude && latitude < south + b.height();
  const bool fieldsInRange = b.x() >= 0 && b.x() < 8 && b.y() >= 0 &&
                             b.y() < 8 &&
                             (width <= 1 ? b.x() * width < 1 : b.x() == 0);
  return inside && fieldsInRange;
}

// The sweep over every position is split by rows of positions into shards
// that run as tests of their own, side by side.
constexpr int kPositionShards = 8;

class EveryPositionTest : public testing::TestWithParam<int> {};

TEST_P(EveryPositionTest, EveryPositionOfTheGlobeLiesInItsBucket) {
  // One grid on every edge and centre of a bucket row and column, one offset
  // by an irregular step so that positions fall between them. Each shard
  // walks every row of both grids and checks those whose number it has.
  struct Grid {
    double origin;
    double step;
  };
  constexpr Grid kGrids[] = {{0.0, 1.0 / 16}, {0.0137, 0.0731}};
  const int shard = GetParam();
  for (const Grid& grid : kGrids) {
    testing_support::FailureSample failures;
    int row = 0;
    for (double lat = -90 + grid.origin; lat <= 90; lat += grid.step) {
      if (row++ % kPositionShards != shard) continue;
      for (double lon = -180 + grid.origin; lon <= 180; lon += grid.step) {
        const Bucket b(lon, lat);
        if (containsPosition(b, lon, lat)) continue;
        failures.add(testing::Message()
                     << "position (" << lon << ", " << lat << ") placed in "
                     << b.lon() << ":" << b.x() << ", " << b.lat() << ":"
                     << b.y() << " of width " << b.width());
      }
    }
    EXPECT_EQ(failures.count(), 0) << "grid step " << grid.step;
  }
}

INSTANTIATE_TEST_SUITE_P(BucketPropertyTest, EveryPositionTest,
                         testing::Range(0, kPositionShards));

}  // namespace
}  // namespace terrain
