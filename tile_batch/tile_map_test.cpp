/*
 * Checks the map's geometry through mapPoint and its drawing through the text of the SVG that
 * tileMapSvg returns. The drawing tests build tiles from positions, then search the picture for
 * substrings or measure its length, so they depend on the exact spelling of ids, titles, rotations
 * and legend entries. No state is shared between the tests.
 */
#include "tile_batch/tile_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace terrain {
namespace {

// The scale follows from the ring width: 680 pixels over 21.25 degrees is 32 a degree, so latitude
// 80 lies 10 * 32 = 320 from the pole and latitude 76 lies 448.
TEST(TileMapTest, PositionsLieWhereThePolarViewPutsThem) {
  struct Case {
    const char* name;
    double longitude;
    double latitude;
    // Relative to the pole, in the picture's pixels.
    double right;
    // Picture y grows downwards, so a point above the pole has a negative value.
    double down;
  };
  // Each row of buckets is a ring 4 pixels wide: 680 pixels from the pole
  // to latitude 68.75.
  const Case kCases[] = {
      {"the pole", 123, 90, 0, 0},
      {"the southern edge at longitude 0, straight down", 0, 68.75, 0, 680},
      {"90 E, to the right", 90, 80, 320, 0},
      {"180, straight up", 180, 89, 0, -32},
      {"90 W, to the left", -90, 76, -448, 0},
  };
  // Measuring from the pole's own point keeps the expectations independent of where the picture
  // places its centre.
  const MapPoint pole = mapPoint(0, 90);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const MapPoint point = mapPoint(c.longitude, c.latitude);
    EXPECT_NEAR(point.x - pole.x, c.right, 1e-9);
    EXPECT_NEAR(point.y - pole.y, c.down, 1e-9);
  }
}

// Returns the rotation the map gives the tile of `index`: minus the
// longitude of its middle, as the picture turns counter-clockwise.
std::string rotationOf(const std::string& svg, long index) {
  // The closing quote is part of the key, so that index 1 cannot match the id of tile 10.
  const std::string id = "id=\"t" + std::to_string(index) + "\"";
  const std::size_t at = svg.find(id);
  if (at == std::string::npos) return "";
  // The 7 skips the length of "rotate(", leaving the text up to the closing parenthesis.
  const std::size_t start = svg.find("rotate(", at) + 7;
  return svg.substr(start, svg.find(')', start) - start);
}

TEST(TileMapTest, EachBucketIsDrawnAcrossTheLongitudesPlacementGivesIt) {
  struct Case {
    const char* name;
    double longitude;  // a position in the bucket
    double latitude;
    const char* rotation;
  };
  // The rotations are compared as text, so 153 must appear without decimals. The first bucket
  // spans -153 to -152.5, its middle is -152.75, and the sign flips to 152.75. The one cut at 180
  // spans only 176 to 180, hence -178.
  const Case kCases[] = {
      {"the first bucket of the sweep, 0.5 wide", -152.9, 68.8125, "152.75"},
      {"the second, its x 1", -152.4, 68.8125, "152.25"},
      {"a 2-degree bucket", -152.9, 84.5, "153"},
      {"the 4-degree bucket at -180 of an 8-degree row", -179.9, 88.5, "178"},
      {"the last bucket of an 8-degree row, cut at 180", 178, 88.5, "-178"},
      {"the polar row's bucket at 0: the east half", 10, 89.5, "-90"},
      {"the polar row's bucket at -180: the west half", -10, 89.5, "90"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bucket bucket(c.longitude, c.latitude);
    const std::string svg =
        tileMapSvg({{bucket, TileState::kBuilt, false}}, "test");
    EXPECT_EQ(rotationOf(svg, bucket.index()), c.rotation);
  }
}

TEST(TileMapTest, EachTileHasItsIdTitleAndStateAndTheLegendCountsThem) {
  const std::vector<MapTile> tiles = {
      {Bucket(-152.9, 68.8125), TileState::kBuilt, false},
      {Bucket(-152.4, 68.8125), TileState::kFailed, false},
      {Bucket(-151.9, 68.8125), TileState::kBuilt, false},
      {Bucket(-179.9, 88.0625), TileState::kUnvisited, true},
      {Bucket(-179.9, 68.8125), TileState::kBuilt, true},
  };
  const std::string svg = tileMapSvg(tiles, "a <caption> & more");
  // The built count of 3 includes the tile outside the sweep, whose title alone gets the extra
  // clause.
  const char* const kFacts[] = {
      "<title>452528 built</title>",
      "<title>452529 failed</title>",
      "<title>11392 never visited</title>",
      "<title>10160 built, in a bucket the sweep never visits</title>",
      ">built: 3</text>",
      ">failed: 1</text>",
      ">never visited: 1</text>",
      ">black edge: in a bucket the sweep never visits</text>",
      "a &lt;caption&gt; &amp; more",
  };
  for (const char* fact : kFacts) {
    EXPECT_NE(svg.find(fact), std::string::npos) << fact;
  }
  EXPECT_EQ(svg.find("interrupted"), std::string::npos)
      << "a state without tiles has no legend entry";
}

TEST(TileMapTest, AFullTreeStaysAFewMegabytes) {
  // Every bucket of the sweep's first row, a row of each width, and the
  // rest estimated from the bytes per tile.
  std::vector<MapTile> tiles;
  for (double lon = -179.75; lon <= 180; lon += 0.5) {
    tiles.push_back({Bucket(lon, 70.0625), TileState::kBuilt, false});
  }
  // The picture without tiles is a fixed cost, subtracted here so that it isn't multiplied by the
  // tile count below.
  const std::size_t empty = tileMapSvg({}, "").size();
  const std::size_t row = tileMapSvg(tiles, "").size() - empty;
  constexpr std::size_t kSweepTiles = 67994;
  constexpr std::size_t kFewMegabytes = 7'000'000;
  // Multiplying before dividing keeps the integer rounding below one byte in total; the limit
  // allows roughly 100 bytes a tile.
  EXPECT_LT(empty + row * kSweepTiles / tiles.size(), kFewMegabytes);
}

}  // namespace
}  // namespace terrain
