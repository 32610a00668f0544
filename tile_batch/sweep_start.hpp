#ifndef TERRAIN_TILE_BATCH_SWEEP_START_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_START_HPP_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bucket/bucket.hpp"
#include "tile_batch/sweep_walk.hpp"

namespace terrain {

// Why a starting index was refused.
enum class StartRefusal {
  kNone,          // accepted
  kNotANumber,    // anything but decimal digits: a sign, a blank, a letter
  kOutOfRange,    // digits, but more than any bucket index can have
  kNotInGrid,     // a number, but no bucket of the grid has it as its index
  kOutsideSweep,  // a bucket of the grid that the sweep never visits
};

// The bucket an index on the command line names, or why it names none.
struct IndexReading {
  // kNone, kNotANumber, kOutOfRange or kNotInGrid.
  StartRefusal refusal = StartRefusal::kNotANumber;
  // The bucket, exactly when `refusal` is kNone.
  std::optional<Bucket> bucket;
};

// Reads `text` as the packed index of a bucket of the grid, in decimal:
// digits only, leading zeros allowed, no sign, blanks or other characters.
// An index whose fields lie off the globe (latitude 90 or more, a column
// east of longitude 180) is kNotInGrid, as one that decodes to nothing.
IndexReading readIndex(std::string_view text);

// Moves `walk`, fresh at the first bucket, on to the bucket whose packed
// index `text` gives, by the rules of readIndex(). The walk neither probes
// nor prints. Returns kNone when it stands there; otherwise why `text`
// names no bucket of the sweep, and the walk is left anywhere.
StartRefusal seekStart(std::string_view text, SweepWalk& walk);

// Where a bucket of the grid lies that the sweep never visits.
enum class UnvisitedPart {
  kSouthernRows,     // south of latitude 68.75, where the sweep starts
  kFirstRowWest,     // the first row, west of longitude -152.9
  kEightDegreeWest,  // the 4-degree bucket at -180 of an 8-degree row
  kPolarWest,        // a polar row's bucket at -180; the sweep takes the 0
  kEastEdge,         // on longitude 180, past the last bucket of a row
};

// Returns where `bucket`, one of the grid that the sweep never visits,
// lies. For a bucket the sweep visits the answer has no meaning.
UnvisitedPart unvisitedPart(const Bucket& bucket);

// Returns the phrase that says where a bucket of `part` lies, such as "it
// lies south of latitude 68.75, where the sweep starts".
std::string_view unvisitedPartText(UnvisitedPart part);

// Returns the buckets on the globe from latitude 68.75 to the pole that the
// sweep never visits, south to north and west to east: the 54 of the first
// row west of its start, the 8 buckets 4 degrees wide at longitude -180 in
// the 8-degree rows, and the 8 polar rows' buckets at -180, which placement
// gives for every position with a negative whole-degree longitude there.
std::vector<Bucket> unvisitedNorthernBuckets();

// Returns the line that refuses `text`, given after `option`, for
// `refusal`, such as "--from abc: not a decimal number", for the console
// to name the program before it; `text` is quoted as a shell word, so the
// line is one line whatever it holds. For kOutsideSweep it says where the
// bucket lies and that --tile builds it.
std::string refusalLine(std::string_view text, StartRefusal refusal,
                        std::string_view option);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_START_HPP_
