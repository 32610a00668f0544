/*
 * Walks the whole sweep and checks its order, its ordinals and its row sizes, then pins its first,
 * second and last buckets. The expected values hang on the walk's repeated floating-point
 * additions.
 */
#include "tile_batch/sweep_walk.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <tuple>

namespace terrain {
namespace {

TEST(SweepWalkTest, VisitsEveryRowOfTheStretchOnceInOrder) {
  std::map<int, long> bucketsPerRow;  // keyed by lat * 8 + y
  std::set<std::tuple<int, int, int, int>> seen;
  long count = 0;
  int lastRow = -1;
  for (SweepWalk walk; !walk.done(); walk.advance()) {
    const Bucket& b = walk.bucket();
    ++count;
    EXPECT_EQ(walk.ordinal(), count);
    // Rows are an eighth of a degree high, so 68.8125 gives 68 * 8 + 6 = 550; neighbours in a row
    // share the value.
    const int row = b.lat() * Bucket::kRowsPerDegree + b.y();
    EXPECT_GE(row, lastRow) << "rows run south to north";
    lastRow = row;
    ++bucketsPerRow[row];
    EXPECT_TRUE(seen.emplace(b.lon(), b.x(), b.lat(), b.y()).second)
        << "bucket " << b.indexString() << " visited twice";
  }
  EXPECT_EQ(count, SweepWalk::kBuckets);
  EXPECT_EQ(bucketsPerRow.size(), 170U);
  // Steps of 0.5 from -152.9 stay within 180 for 666 buckets; a full row holds 360 / 0.5 = 720.
  EXPECT_EQ(bucketsPerRow.begin()->second, 666);
  EXPECT_EQ(std::next(bucketsPerRow.begin())->second, 720);
  EXPECT_EQ(bucketsPerRow.rbegin()->second, 1);
}

TEST(SweepWalkTest, StartsAndEndsWhereTheBatchDoes) {
  SweepWalk walk;
  EXPECT_EQ(walk.bucket().index(), 452528);
  walk.advance();
  EXPECT_EQ(walk.bucket().index(), Bucket(-152.4, 68.8125).index());
  long last = 0;
  for (; !walk.done(); walk.advance()) last = walk.bucket().index();
  EXPECT_EQ(last, Bucket(0, 89.9375).index());
  walk.advance();  // past the end it stays done
  EXPECT_TRUE(walk.done());
}

}  // namespace
}  // namespace terrain
