#ifndef TERRAIN_TILE_BATCH_SWEEP_WALK_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_WALK_HPP_

#include "bucket/bucket.hpp"

namespace terrain {

// The buckets of the batch's sweep, one at a time and in order: row after
// row from latitude 68.75 north to the pole, each row from west to east,
// the first row entered at longitude -152.9 and every later one at its
// westernmost bucket. Latitude and longitude advance by repeated addition
// of the bucket height and the row's width, with inclusive bounds (90 and
// 180), so the buckets visited depend on exactly that rounding.
class SweepWalk {
 public:
  // The buckets of a complete sweep.
  static constexpr long kBuckets = 67994;

  // Starts at the first bucket, at (-152.9, 68.8125).
  SweepWalk();

  // Stands at `only` as the walk's one bucket, at place 0 of the sweep: a
  // bucket of the grid the sweep never visits, built as a sweep builds its
  // own.
  explicit SweepWalk(const Bucket& only);

  // Returns true once the walk has gone past the last bucket.
  bool done() const { return done_; }

  // Returns the current bucket; only meaningful while !done().
  const Bucket& bucket() const { return bucket_; }

  // Returns the current bucket's place in the sweep, from 1.
  long ordinal() const { return ordinal_; }

  // Moves to the next bucket, east along the row or to the start of the
  // next row north, or past the end.
  void advance();

  // Makes the current bucket the walk's last: the next advance() goes past
  // the end.
  void endHere() { last_ = true; }

  // Returns true when the walk runs to the sweep's last bucket: neither
  // endHere() nor the one-bucket constructor cut it short.
  bool reachesTheSweepsEnd() const { return !last_; }

 private:
  double latitude_;
  double width_;
  double longitude_;
  Bucket bucket_;
  long ordinal_ = 1;
  bool done_ = false;
  bool last_ = false;
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_WALK_HPP_
