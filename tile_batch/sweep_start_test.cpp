#include "tile_batch/sweep_start.hpp"

#include <gtest/gtest.h>

#include <string>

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

TEST(RefusalLineTest, NamesTheIndexOnOneLine) {
  EXPECT_EQ(refusalLine("abc", StartRefusal::kNotANumber, "--from"),
            "tile_batch: --from abc: not a decimal number");
  EXPECT_EQ(refusalLine("", StartRefusal::kNotANumber, "--from"),
            "tile_batch: --from '': not a decimal number");
  EXPECT_EQ(refusalLine("1\n2", StartRefusal::kNotANumber, "--from"),
            "tile_batch: --from $'1\\n2': not a decimal number");
}

}  // namespace
}  // namespace terrain
