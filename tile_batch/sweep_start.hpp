#ifndef TERRAIN_TILE_BATCH_SWEEP_START_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_START_HPP_

#include <string>
#include <string_view>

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

// Moves `walk`, fresh at the first bucket, on to the bucket whose packed
// index `text` gives in decimal: digits only, no sign, blanks or other
// characters. The walk neither probes nor prints. Returns kNone when it
// stands there; otherwise why `text` names no bucket of the sweep, and the
// walk is left anywhere.
StartRefusal seekStart(std::string_view text, SweepWalk& walk);

// Returns the line that refuses `text`, given after `option`, for
// `refusal`, such as "tile_batch: --from abc: not a decimal number"; `text`
// is quoted as a shell word, so the line is one line whatever it holds.
std::string refusalLine(std::string_view text, StartRefusal refusal,
                        std::string_view option);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_START_HPP_
