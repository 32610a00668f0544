#include "tile_batch/sweep_walk.hpp"

namespace terrain {
namespace {

// The stretch of the globe the batch covers: the rows from this latitude to
// the pole, the first of them entered at kFirstRowLongitude.
constexpr double kSouthEdge = 68.75;
constexpr double kFirstRowLongitude = -152.9;
constexpr double kNorthLimit = 90.0;
constexpr double kWestLimit = -180.0;
constexpr double kEastLimit = 180.0;
constexpr double kRowStep = Bucket::kHeight;

// The width of every bucket of the row at `latitude`.
double rowWidth(double latitude) { return Bucket(0, latitude).width(); }

}  // namespace

SweepWalk::SweepWalk()
    : latitude_(kSouthEdge + kRowStep / 2),
      width_(rowWidth(latitude_)),
      longitude_(kFirstRowLongitude),
      bucket_(longitude_, latitude_) {}

SweepWalk::SweepWalk(const Bucket& only) : SweepWalk() {
  bucket_ = only;
  ordinal_ = 0;
  last_ = true;
}

void SweepWalk::advance() {
  if (done_) return;
  if (last_) {
    done_ = true;
    return;
  }
  longitude_ += width_;
  while (longitude_ > kEastLimit) {
    latitude_ += kRowStep;
    if (!(latitude_ <= kNorthLimit)) {
      done_ = true;
      return;
    }
    width_ = rowWidth(latitude_);
    longitude_ = kWestLimit + width_ / 2;
  }
  bucket_.set(longitude_, latitude_);
  ++ordinal_;
}

}  // namespace terrain
