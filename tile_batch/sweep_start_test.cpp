#include "tile_batch/sweep_start.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace terrain {
namespace {

TEST(SeekStartTest, RefusesWhatNamesNoBucketOfTheSweep) {
  struct Case {
    const char* text;
    StartRefusal refusal;
  };
  constexpr Case kCases[] = {
      {"abc", StartRefusal::kNotANumber},
      {"452528x", StartRefusal::kNotANumber},
      {"", StartRefusal::kNotANumber},
      {"-1", StartRefusal::kNotANumber},
      {"+452528", StartRefusal::kNotANumber},
      {" 452528", StartRefusal::kNotANumber},
      {"452528 ", StartRefusal::kNotANumber},
      {"0x6e7b0", StartRefusal::kNotANumber},
      {"4.5e5", StartRefusal::kNotANumber},
      {"99999999999999999999999999999999999999999", StartRefusal::kOutOfRange},
      {"18446744073709551616", StartRefusal::kOutOfRange},  // 2^64
      {"5909824", StartRefusal::kOutOfRange},  // one past the widest fields
      // Column 5 in a row of half-degree buckets, which has two.
      {"452533", StartRefusal::kNotInGrid},
      // Column 1 in a polar row, which has one bucket.
      {"2960633", StartRefusal::kNotInGrid},
      {"5909823", StartRefusal::kNotInGrid},
      // Fields the index holds but the globe does not: latitude 92, the
      // pole's own latitude, and column 1 east of longitude 180.
      {"11680", StartRefusal::kNotInGrid},
      {"2960640", StartRefusal::kNotInGrid},
      {"5904001", StartRefusal::kNotInGrid},
      // Buckets of the grid that the sweep never reaches: far south, the
      // equator, and the one just west of the first row's start.
      {"0", StartRefusal::kOutsideSweep},
      {"2954880", StartRefusal::kOutsideSweep},
      {"436145", StartRefusal::kOutsideSweep},
      // Accepted: the first and the last bucket, and one with leading zeros.
      {"452528", StartRefusal::kNone},
      {"2960632", StartRefusal::kNone},
      {"000452529", StartRefusal::kNone},
  };
  for (const Case& c : kCases) {
    SweepWalk walk;
    EXPECT_EQ(seekStart(c.text, walk), c.refusal) << '"' << c.text << '"';
  }
}

TEST(SeekStartTest, StandsAtTheBucketOfTheIndex) {
  // Every 250th bucket of the sweep, the last one too: a walk sought to its
  // index stands at it, at its own place in the sweep. The seek looks from
  // where the walk stands on, so one walk sought to each in turn crosses
  // the sweep once, where a fresh walk for each would cross most of it
  // every time; the first seek, and one to the last bucket, start fresh.
  constexpr long kEvery = 250;
  SweepWalk walk;
  for (SweepWalk reference; !reference.done(); reference.advance()) {
    if (reference.ordinal() % kEvery != 1 &&
        reference.ordinal() != SweepWalk::kBuckets) {
      continue;
    }
    const std::string index = reference.bucket().indexString();
    ASSERT_EQ(seekStart(index, walk), StartRefusal::kNone) << index;
    EXPECT_EQ(walk.ordinal(), reference.ordinal()) << index;
    EXPECT_EQ(walk.bucket().index(), reference.bucket().index()) << index;
  }
  SweepWalk fresh;
  ASSERT_EQ(seekStart(walk.bucket().indexString(), fresh), StartRefusal::kNone);
  EXPECT_EQ(fresh.ordinal(), SweepWalk::kBuckets);
}

TEST(UnvisitedTest, TheNorthernBucketsTheSweepMissesAreExactlyThese) {
  std::set<long> visited;
  for (SweepWalk walk; !walk.done(); walk.advance()) {
    visited.insert(walk.bucket().index());
  }
  ASSERT_EQ(visited.size(), static_cast<std::size_t>(SweepWalk::kBuckets));
  // Every bucket of the grid on the globe from the sweep's first row to the
  // pole, east of -180 and west of 180, that the sweep does not visit.
  const Bucket first = SweepWalk().bucket();
  std::set<long> missed;
  for (int lon = -Bucket::kLonOffset; lon < Bucket::kLonOffset; ++lon) {
    for (int lat = first.lat(); lat < Bucket::kLatOffset; ++lat) {
      for (int cell = 0; cell < Bucket::kRowsPerDegree * Bucket::kRowsPerDegree;
           ++cell) {
        const long index =
            (static_cast<long>(lon + Bucket::kLonOffset) << Bucket::kLonShift) |
            (static_cast<long>(lat + Bucket::kLatOffset) << Bucket::kLatShift) |
            cell;
        const std::optional<Bucket> bucket = Bucket::fromIndex(index);
        if (!bucket || (lat == first.lat() && bucket->y() < first.y())) {
          continue;
        }
        if (visited.count(index) == 0) missed.insert(index);
      }
    }
  }
  std::set<long> listed;
  long previousRow = -1;
  for (const Bucket& bucket : unvisitedNorthernBuckets()) {
    listed.insert(bucket.index());
    EXPECT_GE(bucket.lat() * Bucket::kRowsPerDegree + bucket.y(), previousRow)
        << bucket.index();
    previousRow = bucket.lat() * Bucket::kRowsPerDegree + bucket.y();
  }
  EXPECT_EQ(listed, missed);
  EXPECT_EQ(unvisitedNorthernBuckets().size(), 70U);
}

TEST(UnvisitedTest, SaysWhichPartOfTheGridABucketLiesIn) {
  struct Case {
    long index;
    UnvisitedPart part;
  };
  constexpr Case kCases[] = {
      {0, UnvisitedPart::kSouthernRows},
      {2954880, UnvisitedPart::kSouthernRows},  // (0, 0)
      {452520, UnvisitedPart::kSouthernRows},   // below the first bucket
      {337840, UnvisitedPart::kFirstRowWest},   // (-160, 68.8125)
      {436145, UnvisitedPart::kFirstRowWest},   // just west of the start
      {11392, UnvisitedPart::kEightDegreeWest},
      {11448, UnvisitedPart::kEightDegreeWest},
      {11456, UnvisitedPart::kPolarWest},
      {11512, UnvisitedPart::kPolarWest},
      {5904000, UnvisitedPart::kEastEdge},  // (180, 0)
      {5908880, UnvisitedPart::kEastEdge},  // (180, 76.3)
  };
  for (const Case& c : kCases) {
    const std::optional<Bucket> bucket = Bucket::fromIndex(c.index);
    ASSERT_TRUE(bucket) << c.index;
    SweepWalk walk;
    ASSERT_EQ(seekStart(std::to_string(c.index), walk),
              StartRefusal::kOutsideSweep)
        << c.index;
    EXPECT_EQ(unvisitedPart(*bucket), c.part) << c.index;
  }
}

TEST(RefusalLineTest, NamesTheIndexOnOneLine) {
  EXPECT_EQ(refusalLine("abc", StartRefusal::kNotANumber, "--from"),
            "--from abc: not a decimal number");
  EXPECT_EQ(refusalLine("", StartRefusal::kNotANumber, "--from"),
            "--from '': not a decimal number");
  EXPECT_EQ(refusalLine("1\n2", StartRefusal::kNotANumber, "--from"),
            "--from $'1\\n2': not a decimal number");
  EXPECT_EQ(refusalLine("337840", StartRefusal::kOutsideSweep, "--from"),
            "--from 337840: a bucket the sweep never visits: it "
            "lies on the sweep's first row, west of longitude -152.9, where "
            "the sweep enters that row (--tile builds it on its own)");
}

}  // namespace
}  // namespace terrain
