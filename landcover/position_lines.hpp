#ifndef TERRAIN_LANDCOVER_POSITION_LINES_HPP_
#define TERRAIN_LANDCOVER_POSITION_LINES_HPP_

#include "landcover/stream_answers.hpp"

namespace terrain {

// `landcover_lookup <filename>`: answers every position line of standard
// input with `<lon>\t<lat>\t<code>\t<name>`, writing all answers so far
// before it waits for more input. Returns false when a line was rejected;
// sets `readError` to the error number of a failed read of standard input.
// Throws what LandCover::valueAt throws.
bool lookUpPositionLines(StreamAnswers& answers, int& readError);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_POSITION_LINES_HPP_
