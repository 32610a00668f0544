/*
 * Checks word splitting first, then the axis chosen from those words, each through a table of
 * names run in one loop. A mismatch is reported with its name and the loop goes on to the
 * remaining cases.
 */
#include "landcover/column_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terrain {
namespace {

TEST(ColumnNamesTest, NamesSplitIntoWordsAtBreaksAndCaseChanges) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
  };
  // "LON_DD" shows that a run of capitals stays together, and "__lat__" and the empty name that no
  // empty words come out.
  const Case kCases[] = {
      {"decimalLatitude", {"decimal", "latitude"}},
      {"longitude_deg", {"longitude", "deg"}},
      {"LON_DD", {"lon", "dd"}},
      {"Longitude_WGS84", {"longitude", "wgs84"}},
      {"gps-lat", {"gps", "lat"}},
      {"GPSLat", {"gps", "lat"}},
      {"point.lon x", {"point", "lon", "x"}},
      {"__lat__", {"lat"}},
      {"", {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(columnWords(c.name), c.words) << c.name;
  }
}

TEST(ColumnNamesTest, ANameWithOneCoordinateWordNamesThatCoordinate) {
  struct Case {
    const char* name;
    NameAxis axis;
  };
  // "Lng (deg)" splits only at the blank, so "(deg)" keeps its brackets and matches neither list;
  // "colon" holds "lon" but is compared as a whole word.
  const Case kCases[] = {
      {"longitude_deg", NameAxis::kLongitude},
      {"latitude_deg", NameAxis::kLatitude},
      {"LON_DD", NameAxis::kLongitude},
      {"LAT_DD", NameAxis::kLatitude},
      {"Longitude_WGS84", NameAxis::kLongitude},
      {"gps_lat", NameAxis::kLatitude},
      {"decimalLongitude", NameAxis::kLongitude},
      {"Lng (deg)", NameAxis::kLongitude},
      {"lat_lon", NameAxis::kNone},  // both: which one is unknown
      {"lon_lon", NameAxis::kNone},  // two longitude words
      {"latency", NameAxis::kNone},  // a word that starts alike
      {"colon", NameAxis::kNone},
      {"id", NameAxis::kNone},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(axisOfWords(c.name), c.axis) << c.name;
  }
}

}  // namespace
}  // namespace terrain
