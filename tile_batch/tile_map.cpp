#include "tile_batch/tile_map.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace terrain {
namespace {

// The picture's layout, in pixels: each row of buckets a ring kRowPixels
// wide, so that the 170 rows from latitude 68.75 to the pole make a disc of
// kMapRadius, with room around it for the longitude labels and, to the
// right, the legend.
constexpr double kSouthEdge = 68.75;
constexpr double kPole = 90;
constexpr double kRowPixels = 4;
constexpr double kPixelsPerDegree = kRowPixels * Bucket::kRowsPerDegree;
constexpr double kMapRadius = (kPole - kSouthEdge) * kPixelsPerDegree;
constexpr double kMargin = 60;
constexpr double kCaptionHeight = 50;
constexpr double kCentreX = kMargin + kMapRadius;
constexpr double kCentreY = kCaptionHeight + kMargin + kMapRadius;
constexpr double kLegendX = kCentreX + kMapRadius + kMargin;
constexpr double kLegendWidth = 440;
constexpr double kWidth = kLegendX + kLegendWidth;
constexpr double kHeight = kCentreY + kMapRadius + kMargin;

constexpr int kHalfCircle = 180;
constexpr double kDegreesToRadians = 3.14159265358979323846 / kHalfCircle;

// The graticule: a meridian every kMeridianStep degrees, labelled every
// kLabelStep, from the ring of kInnermostGraticule to the map's edge; and a
// circle at each latitude where the buckets change width.
constexpr int kMeridianStep = 10;
constexpr int kLabelStep = 30;
constexpr double kInnermostGraticule = 89;
constexpr std::array<int, 5> kBandEdges = {76, 83, 86, 88, 89};

// Colours. The states take the Okabe-Ito palette, whose colours stay apart
// under every common colour-vision deficiency and differ in lightness as
// well as in hue; buckets without data are a light grey that none of them
// is near.
constexpr std::string_view kBackground = "#ececec";
constexpr std::string_view kGraticule = "#404040";
constexpr std::string_view kMarkStroke = "#000000";
constexpr std::array<std::string_view, kTileStates> kStateColours = {
    "#009e73",  // built: bluish green
    "#d55e00",  // failed: vermillion
    "#e69f00",  // interrupted: orange
    "#56b4e9",  // not reached: sky blue
    "#0072b2",  // listed: blue
    "#999999",  // not in this run: grey
    "#cc79a7",  // in a bucket the sweep never visits: reddish purple
};
constexpr std::array<std::string_view, kTileStates> kStateNames = {
    "built",  "failed",          "interrupted",   "not reached",
    "listed", "not in this run", "never visited",
};
constexpr std::string_view kNoDataName = "no data";
constexpr std::string_view kMarkName = "in a bucket the sweep never visits";
constexpr std::string_view kMarkLegend =
    "black edge: in a bucket the sweep never visits";

// Legend rows, in pixels.
constexpr double kLegendTop = kCaptionHeight + kMargin;
constexpr double kLegendRow = 30;
constexpr double kSwatch = 18;

// The widths of the polar rows' two buckets, each of which placement gives
// for half the row: lon 0 for the east, lon -180 for the west.
constexpr double kPolarHalf = 180;
constexpr double kPolarSpan = 360;

// Returns the name of the state `state` (its place in the tables) as one
// word, for ids and classes: "not-reached".
std::string stateWord(std::size_t state) {
  std::string word(kStateNames[state]);
  std::replace(word.begin(), word.end(), ' ', '-');
  return word;
}

// A bucket's place on the globe: its west edge, width and row.
struct Extent {
  double west;   // degrees of longitude
  double width;  // degrees of longitude, cut at longitude 180
  int row;       // rows north of latitude 68.75, from 0
};

Extent extentOf(const Bucket& bucket) {
  const double south = bucket.lat() + bucket.y() * Bucket::kHeight;
  const int row = static_cast<int>(
      std::lround((south - kSouthEdge) * Bucket::kRowsPerDegree));
  double width = bucket.width();
  double west = bucket.lon();
  if (width >= kPolarSpan) {
    width = kPolarHalf;
  } else if (width <= 1) {
    west += bucket.x() * width;
  }
  // The last bucket of an 8-degree row reaches past 180, where the
  // 4-degree one at -180 lies.
  width = std::min(width, static_cast<double>(kHalfCircle) - west);
  return {west, width, row};
}

void appendNumber(std::string& out, double value) {
  // Two decimals place a point well within a pixel.
  constexpr double kScale = 100;
  const long scaled = std::lround(value * kScale);
  std::array<char, 32> text{};
  const long whole = scaled / static_cast<long>(kScale);
  const long part = std::labs(scaled % static_cast<long>(kScale));
  char* end = text.data();
  if (scaled < 0 && whole == 0) *end++ = '-';
  end = std::to_chars(end, text.data() + text.size(), whole).ptr;
  if (part != 0) {
    *end++ = '.';
    *end++ = static_cast<char>('0' + part / 10);
    if (part % 10 != 0) *end++ = static_cast<char>('0' + part % 10);
  }
  out.append(text.data(), end);
}

void appendPoint(std::string& out, double x, double y) {
  appendNumber(out, x);
  out += ' ';
  appendNumber(out, y);
}

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The id of the shape of a bucket of `width` degrees in `row`, drawn
// centred on longitude 0; each tile rotates it to its place.
std::string shapeId(int row, double width) {
  return "s" + std::to_string(row) + "-" +
         std::to_string(std::lround(width * Bucket::kRowsPerDegree));
}

// Appends the shape of a bucket of `width` degrees in `row`, centred on
// longitude 0 (straight down from the pole), relative to the pole.
void appendShape(std::string& out, int row, double width) {
  const double outer = kMapRadius - row * kRowPixels;
  const double inner = outer - kRowPixels;
  const double half = width / 2 * kDegreesToRadians;
  const double s = std::sin(half);
  const double c = std::cos(half);
  out += "<path id=\"" + shapeId(row, width) + "\" d=\"M";
  appendPoint(out, -outer * s, outer * c);
  out += "A";
  appendPoint(out, outer, outer);
  out += " 0 0 0 ";
  appendPoint(out, outer * s, outer * c);
  out += "L";
  appendPoint(out, inner * s, inner * c);
  if (inner > 0) {
    out += "A";
    appendPoint(out, inner, inner);
    out += " 0 0 1 ";
    appendPoint(out, -inner * s, inner * c);
  }
  out += "Z\"/>\n";
}

void appendGraticule(std::string& out) {
  out += "<g fill=\"none\" stroke=\"";
  out += kGraticule;
  out += "\" stroke-opacity=\"0.45\" stroke-width=\"0.7\">\n";
  for (const int latitude : kBandEdges) {
    out += "<circle r=\"";
    appendNumber(out, (kPole - latitude) * kPixelsPerDegree);
    out += "\"/>\n";
  }
  out += "<circle r=\"";
  appendNumber(out, kMapRadius);
  out += "\"/>\n";
  const double inner = (kPole - kInnermostGraticule) * kPixelsPerDegree;
  for (int longitude = -kHalfCircle; longitude < kHalfCircle;
       longitude += kMeridianStep) {
    const double angle = longitude * kDegreesToRadians;
    out += "<path d=\"M";
    appendPoint(out, inner * std::sin(angle), inner * std::cos(angle));
    out += "L";
    appendPoint(out, kMapRadius * std::sin(angle),
                kMapRadius * std::cos(angle));
    out += "\"/>\n";
  }
  out +=
      "</g>\n<g font-family=\"sans-serif\" font-size=\"14\" "
      "fill=\"#202020\" text-anchor=\"middle\" "
      "dominant-baseline=\"middle\">\n";
  constexpr double kLabelGap = 24;
  for (int longitude = -kHalfCircle; longitude < kHalfCircle;
       longitude += kLabelStep) {
    const double angle = longitude * kDegreesToRadians;
    const double r = kMapRadius + kLabelGap;
    out += "<text x=\"";
    appendNumber(out, r * std::sin(angle));
    out += "\" y=\"";
    appendNumber(out, r * std::cos(angle));
    out += "\">";
    out += std::to_string(std::abs(longitude));
    out += "°";
    if (longitude != 0 && longitude != -kHalfCircle) {
      out += longitude < 0 ? "W" : "E";
    }
    out += "</text>\n";
  }
  // The band edges' latitudes, beside the meridian of 180 (straight up) on
  // its east, each just inside its circle, where the 4-degree buckets at
  // -180 stay in view.
  constexpr double kLatitudeLabelInset = 9;
  for (const int latitude : kBandEdges) {
    out += "<text x=\"3\" text-anchor=\"start\" y=\"";
    appendNumber(out,
                 -(kPole - latitude) * kPixelsPerDegree + kLatitudeLabelInset);
    out += "\" font-size=\"11\">" + std::to_string(latitude) + "°N</text>\n";
  }
  out += "<text x=\"0\" y=\"";
  appendNumber(out, -kMapRadius - kLabelGap / 2);
  out += "\" font-size=\"11\">68.75°N</text>\n</g>\n";
}

void appendLegend(std::string& out, const std::array<long, kTileStates>& counts,
                  bool anyMarked) {
  out +=
      "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"16\" "
      "fill=\"#202020\">\n<text x=\"";
  appendNumber(out, kLegendX);
  out += "\" y=\"";
  appendNumber(out, kLegendTop);
  out += "\" font-weight=\"bold\">Tiles with elevation data</text>\n";
  double y = kLegendTop + kLegendRow;
  const auto entry = [&out, &y](std::string_view id, std::string_view colour,
                                const std::string& text, bool marked) {
    out += "<g id=\"legend-";
    out += id;
    out += "\"><rect x=\"";
    appendNumber(out, kLegendX);
    out += "\" y=\"";
    appendNumber(out, y - kSwatch + 4);
    out += "\" width=\"";
    appendNumber(out, kSwatch);
    out += "\" height=\"";
    appendNumber(out, kSwatch);
    out += "\" fill=\"";
    out += colour;
    out += marked ? "\" stroke=\"#000000\" stroke-width=\"2\"/>"
                  : "\" stroke=\"#808080\" stroke-width=\"0.5\"/>";
    out += "<text x=\"";
    appendNumber(out, kLegendX + kSwatch + 10);
    out += "\" y=\"";
    appendNumber(out, y);
    out += "\">" + escaped(text) + "</text></g>\n";
    y += kLegendRow;
  };
  for (std::size_t state = 0; state < kTileStates; ++state) {
    if (counts[state] == 0) continue;
    entry(
        stateWord(state), kStateColours[state],
        std::string(kStateNames[state]) + ": " + std::to_string(counts[state]),
        false);
  }
  if (anyMarked) entry("marked", "#ffffff", std::string(kMarkLegend), true);
  entry("no-data", kBackground, std::string(kNoDataName), false);
  out += "</g>\n";
}

}  // namespace

std::string_view tileStateName(TileState state) {
  return kStateNames[static_cast<std::size_t>(state)];
}

// Longitude before latitude, as everywhere in the grid.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
MapPoint mapPoint(double longitude, double latitude) {
  const double r = (kPole - latitude) * kPixelsPerDegree;
  const double angle = longitude * kDegreesToRadians;
  return {kCentreX + r * std::sin(angle), kCentreY + r * std::cos(angle)};
}

std::string tileMapSvg(const std::vector<MapTile>& tiles,
                       std::string_view caption) {
  // Each tile is one short element: a shape shared by its row, turned to
  // its place, so that a tree with data in every bucket stays a few MB.
  std::map<std::pair<int, long>, double> shapes;
  std::array<std::vector<std::pair<const MapTile*, Extent>>, kTileStates>
      byState;
  std::array<long, kTileStates> counts{};
  bool anyMarked = false;
  for (const MapTile& tile : tiles) {
    const Extent extent = extentOf(tile.bucket);
    shapes.emplace(std::pair(extent.row, std::lround(extent.width *
                                                     Bucket::kRowsPerDegree)),
                   extent.width);
    const auto state = static_cast<std::size_t>(tile.state);
    byState[state].emplace_back(&tile, extent);
    ++counts[state];
    anyMarked = anyMarked || tile.outsideSweep;
  }
  std::string out;
  // About what a tile's element and the rest of the picture take.
  constexpr std::size_t kBytesPerTile = 96;
  constexpr std::size_t kBytesBesideTiles = 16384;
  out.reserve(tiles.size() * kBytesPerTile + kBytesBesideTiles);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  appendNumber(out, kWidth);
  out += "\" height=\"";
  appendNumber(out, kHeight);
  out += "\" viewBox=\"0 0 ";
  appendPoint(out, kWidth, kHeight);
  out += "\">\n<title>" + escaped(caption) + "</title>\n<rect width=\"";
  appendNumber(out, kWidth);
  out += "\" height=\"";
  appendNumber(out, kHeight);
  out +=
      "\" fill=\"#ffffff\"/>\n<text x=\"20\" y=\"34\" "
      "font-family=\"sans-serif\" font-size=\"22\" fill=\"#202020\">" +
      escaped(caption) + "</text>\n<defs>\n";
  for (const auto& [key, width] : shapes) appendShape(out, key.first, width);
  out += "</defs>\n<g transform=\"translate(";
  appendPoint(out, kCentreX, kCentreY);
  out += ")\">\n<circle id=\"no-data\" r=\"";
  appendNumber(out, kMapRadius);
  out += "\" fill=\"";
  out += kBackground;
  out += "\"/>\n";
  for (std::size_t state = 0; state < kTileStates; ++state) {
    if (byState[state].empty()) continue;
    const std::string_view name = kStateNames[state];
    out += "<g class=\"" + stateWord(state) + "\" fill=\"";
    out += kStateColours[state];
    out += "\">\n";
    for (const auto& placed : byState[state]) {
      const MapTile* tile = placed.first;
      const Extent& extent = placed.second;
      const std::string index = tile->bucket.indexString();
      out += "<use href=\"#" + shapeId(extent.row, extent.width) + "\" id=\"t";
      out += index;
      out += "\" transform=\"rotate(";
      appendNumber(out, -(extent.west + extent.width / 2));
      out += ")\"";
      if (tile->outsideSweep) {
        out += " stroke=\"";
        out += kMarkStroke;
        out += "\" stroke-width=\"0.8\"";
      }
      out += "><title>";
      out += index;
      out += ' ';
      out += name;
      if (tile->outsideSweep && tile->state != TileState::kUnvisited) {
        out += ", ";
        out += kMarkName;
      }
      out += "</title></use>\n";
    }
    out += "</g>\n";
  }
  appendGraticule(out);
  out += "</g>\n";
  appendLegend(out, counts, anyMarked);
  out += "</svg>\n";
  return out;
}

}  // namespace terrain
