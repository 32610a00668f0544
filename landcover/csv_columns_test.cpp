/*
 * Checks which columns chooseCsvColumns picks from a header, and the lines it gives when it
 * refuses one. Both tests run a table through choiceFor, which turns a list of header names into a
 * HeaderColumns and passes it on with the row's command line and separator. The first table
 * expects column indexes and no refusal, the second expects a refusal and no columns. Column names
 * set on the command line come from naming.
 */
#include "landcover/csv_columns.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/header_columns.hpp"

namespace terrain {
namespace {

// Returns the columns chosen from a header of `names` split at
// `separator`, with `command`'s column names.
CsvColumnChoice choiceFor(const std::vector<std::string>& names,
                          const LookupCommandLine& command, char separator) {
  // The same command goes to both steps. For a column the command names, chooseCsvColumns looks at
  // header.namedLongitude or header.namedLatitude alone and refuses when it is unset, so the
  // header has to be read with those names too.
  HeaderColumns columns = testing_support::headerColumnsOf(names, command);
  // chooseCsvColumns copies this count to headerFields, which the first test compares with the
  // number of names in the row.
  columns.fields = names.size();
  return chooseCsvColumns(columns, command, separator);
}

// Returns a command line naming the columns `longitude` and `latitude`.
LookupCommandLine naming(std::optional<std::string> longitude,
                         std::optional<std::string> latitude) {
  // chooseCsvColumns reads just these two fields of the command, so the rest keep their defaults.
  // std::nullopt leaves that axis to be found from the header's own names.
  LookupCommandLine command;
  command.longitudeColumn = std::move(longitude);
  command.latitudeColumn = std::move(latitude);
  return command;
}

constexpr std::size_t kNone = CsvColumns::kNoColumn;

// The rows pin the order of preference: a name from the command line, an exact name, x or y,
// Darwin Core's name, then a name with one coordinate word. A WKT column is taken when neither
// axis has one of the first three.
TEST(CsvColumnsTest, ThePositionComesFromTheBestNamedColumns) {
  struct Case {
    const char* row;
    std::vector<std::string> names;
    LookupCommandLine command;
    bool wkt;
    std::size_t longitude, latitude, geometry, code, name;
  };
  // Indexes count from 0. With {"x", "y", "lng", "latitude"} the exact names win, giving 2 and 3
  // rather than 0 and 1. With "Easting" and "northing" named, columns 1 and 2 are read although
  // lon and lat stand at 0 and 3; the match ignores case and the space before Northing. "lon_dd"
  // beside "lon" is no conflict, because word names are not consulted for an axis already found.
  const Case kCases[] = {
      {"exact names, in any case",
       {"id", "Lon", "\"LAT\""},
       {},
       false,
       1,
       2,
       kNone,
       kNone,
       kNone},
      {"exact names before x and y",
       {"x", "y", "lng", "latitude"},
       {},
       false,
       2,
       3,
       kNone,
       kNone,
       kNone},
      {"x and y", {"X", "Y"}, {}, false, 0, 1, kNone, kNone, kNone},
      {"Darwin Core, latitude first",
       {"gbifID", "decimalLatitude", "decimalLongitude"},
       {},
       false,
       2,
       1,
       kNone,
       kNone,
       kNone},
      {"Darwin Core before names of two words",
       {"gps_lon", "decimalLongitude", "decimalLatitude", "lat_dd"},
       {},
       false,
       1,
       2,
       kNone,
       kNone,
       kNone},
      {"one coordinate word in each name",
       {"longitude_deg", "LAT_DD"},
       {},
       false,
       0,
       1,
       kNone,
       kNone,
       kNone},
      {"exact name beside a word name",
       {"lon", "lon_dd", "Latitude_WGS84"},
       {},
       false,
       0,
       2,
       kNone,
       kNone,
       kNone},
      {"the command line's names",
       {"lon", "EASTING", " Northing", "lat"},
       naming("Easting", "northing"),
       false,
       1,
       2,
       kNone,
       kNone,
       kNone},
      {"one named, the other found",
       {"lat", "E"},
       naming("e", std::nullopt),
       false,
       1,
       0,
       kNone,
       kNone,
       kNone},
      {"WKT points", {"WKT", "name"}, {}, true, kNone, kNone, 0, kNone, kNone},
      {"coordinates before a geometry",
       {"geometry", "x", "y"},
       {},
       false,
       1,
       2,
       kNone,
       kNone,
       kNone},
      {"class columns in place",
       {"landcover_name", "lon", "lat", "landcover_code"},
       {},
       false,
       1,
       2,
       kNone,
       3,
       0},
  };
  for (const Case& c : kCases) {
    // The separator appears only in refusal texts, so its value does not affect these rows.
    const CsvColumnChoice choice = choiceFor(c.names, c.command, ',');
    // This must be ASSERT: the optional is dereferenced below, and an empty one would be undefined
    // behavior. A failure here ends the test, so later rows do not run.
    ASSERT_TRUE(choice.columns) << c.row;
    EXPECT_TRUE(choice.refusal.empty()) << c.row;
    const CsvColumns& columns = *choice.columns;
    EXPECT_EQ(columns.wkt, c.wkt) << c.row;
    EXPECT_EQ(columns.longitude, c.longitude) << c.row;
    EXPECT_EQ(columns.latitude, c.latitude) << c.row;
    // geometry is set only when the position is read as WKT. The row with "geometry" at 0 beside x
    // and y therefore expects kNone here.
    EXPECT_EQ(columns.geometry, c.geometry) << c.row;
    EXPECT_EQ(columns.code, c.code) << c.row;
    EXPECT_EQ(columns.name, c.name) << c.row;
    EXPECT_EQ(columns.inPlace(), c.code != kNone || c.name != kNone) << c.row;
    EXPECT_EQ(columns.headerFields, c.names.size()) << c.row;
  }
}

TEST(CsvColumnsTest, AHeaderWithoutClearColumnsIsRefusedSayingWhy) {
  struct Case {
    const char* row;
    std::vector<std::string> names;
    LookupCommandLine command;
    char separator;
    std::vector<std::string> refusal;
  };
  // Twelve names are listed and the other two, m and lat, are counted: 14 - 12 gives "and 2 more".
  // The last name is lat so that the longitude is the one reported missing.
  const std::vector<std::string> kFourteen = {
      "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "lat"};
  // With both axes ambiguous, the latitude is not tried once the longitude is refused, so one line
  // comes back. A missing named column is refused even though "lon" is there to fall back on.
  // Messages quote the separator, as ';', or say tab, but the sample header "lon;lat" holds the
  // bare byte.
  const Case kCases[] = {
      {"two word names of one axis",
       {"lon", "gps_lat", "LAT_DD"},
       {},
       ',',
       {"two columns may hold the latitude, gps_lat and LAT_DD: name the one "
        "to read with --lat-column\n"}},
      {"two of each: the longitude said first",
       {"lon_a", "lon_b", "lat_a", "lat_b"},
       {},
       ';',
       {"two columns may hold the longitude, lon_a and lon_b: name the one to "
        "read with --lon-column\n"}},
      {"a named column missing",
       {"lon", "lat"},
       naming("Easting", std::nullopt),
       ';',
       {"no column Easting in the header split at ';': the separator is set "
        "with --delimiter\n"}},
      {"no longitude column",
       {"id", "lat"},
       {},
       ',',
       {"no longitude column in the header split at ',' (lon, lng, long, "
        "longitude or x, or a wkt or geometry column of points): name it "
        "with --lon-column, or the separator with --delimiter\n",
        "the header's columns: id, lat\n"}},
      {"no latitude column, split at TAB",
       {"lon", "name"},
       {},
       '\t',
       {"no latitude column in the header split at tab (lat, latitude or y): "
        "name it with --lat-column, or the separator with --delimiter\n",
        "the header's columns: lon, name\n"}},
      {"many columns listed in part",
       kFourteen,
       {},
       ',',
       {"no longitude column in the header split at ',' (lon, lng, long, "
        "longitude or x, or a wkt or geometry column of points): name it "
        "with --lon-column, or the separator with --delimiter\n",
        "the header's columns: a, b, c, d, e, f, g, h, i, j, k, l, and 2 "
        "more\n"}},
      {"a line of numbers",
       {"2.35", "", "48,86"},
       {},
       ';',
       {"the first line holds numbers, not column names: the input has no "
        "header; add one as its first line, such as lon;lat, naming each "
        "column\n"}},
  };
  for (const Case& c : kCases) {
    const CsvColumnChoice choice = choiceFor(c.names, c.command, c.separator);
    EXPECT_FALSE(choice.columns) << c.row;
    // The vectors must match in order as well as text: the reason comes first, then the header's
    // columns where they are listed.
    EXPECT_EQ(choice.refusal, c.refusal) << c.row;
  }
}

}  // namespace
}  // namespace terrain
