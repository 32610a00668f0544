#ifndef TERRAIN_TILE_BATCH_TILE_MAP_HPP_
#define TERRAIN_TILE_BATCH_TILE_MAP_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "bucket/bucket.hpp"

namespace terrain {

// What became of a tile with elevation data in one run, as its map shows it.
enum class TileState {
  kBuilt,        // its report held the success line
  kFailed,       // its build failed
  kInterrupted,  // its build was cut short: a signal, or lost output
  kNotReached,   // the run has not come to it, or ended before it
  kListed,       // --list printed it
  kNotInRun,     // outside what this run covers: before --from, or not --tile
  kUnvisited,    // in a bucket the sweep never visits, and left alone
};

// The number of states, for tables indexed by them.
inline constexpr std::size_t kTileStates = 7;

// Returns the state's name as the map's titles and legend show it, such as
// "built" or "not reached".
std::string_view tileStateName(TileState state);

// One tile with elevation data on the map.
struct MapTile {
  Bucket bucket;
  TileState state;
  // It lies in a bucket the sweep never visits; drawn with a mark of its own.
  bool outsideSweep = false;
};

// A point of the map's picture, in pixels from its top left corner.
struct MapPoint {
  double x;
  double y;
};

// Returns where the position (degrees) lies on the map: a polar view centred
// on the pole in which the distance from the centre grows evenly with the
// distance from the pole, so that each row of buckets is a ring of the same
// width, latitude 68.75 its outer edge; longitude 0 points down and
// longitudes grow counter-clockwise, as seen from above the pole.
MapPoint mapPoint(double longitude, double latitude);

// Returns the SVG picture of the grid from latitude 68.75 to the pole:
// buckets without data as a quiet background with a graticule (every 10
// degrees of longitude, each band edge's latitude), each tile of `tiles`
// one element coloured by its state, with id "t<index>" and a <title> of
// its index and state, and a legend giving each state that occurs with its
// count. `caption` (plain text, escaped here) stands above the picture.
std::string tileMapSvg(const std::vector<MapTile>& tiles,
                       std::string_view caption);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_TILE_MAP_HPP_
