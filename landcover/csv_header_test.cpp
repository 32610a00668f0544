/*
 * Checks how header names become column indexes and which names mark a position column. Two tests
 * pass lists of names through headerColumnsOf and compare the HeaderColumns it returns; the last
 * gives isPositionColumn one field at a time.
 */
#include "landcover/csv_header.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/header_columns.hpp"

namespace terrain {
namespace {

using testing_support::headerColumnsOf;

// One name may fill several slots: decimalLatitude at 0 sets both darwinLatitude and wordLatitude.
// A later match never replaces an earlier one, so " Lon " at 1 keeps longitude from "lon" at 3.
TEST(CsvHeaderTest, EachKindOfNameIsNotedAtItsFirstColumn) {
  using Column = std::optional<std::size_t>;
  struct Case {
    std::vector<std::string> names;
    // Rows fill these by position, so a change of order here must be made in each row too.
    Column longitude, latitude, x, y, darwinLongitude, darwinLatitude,
        wordLongitude, wordLatitude, geometry, code;
  };
  // An empty optional differs from index 0, so this expects that no column was noted.
  const Column no;
  const Case kCases[] = {
      {{"id", " Lon ", "\"LAT\"", "lon"}, 1, 2, no, no, no, no, 1, 2, no, no},
      {{"X", "Y"}, no, no, 0, 1, no, no, no, no, no, no},
      {{"decimalLatitude", "decimalLongitude"},
       no,
       no,
       no,
       no,
       1,
       0,
       1,
       0,
       no,
       no},
      {{"longitude_deg", "LAT_DD"}, no, no, no, no, no, no, 0, 1, no, no},
      {{"landcover_code", "WKT", "geometry"},
       no,
       no,
       no,
       no,
       no,
       no,
       no,
       no,
       1,
       0},
  };
  const LookupCommandLine command;
  for (const Case& c : kCases) {
    const HeaderColumns columns = headerColumnsOf(c.names, command);
    const std::string row = ::testing::PrintToString(c.names);
    EXPECT_EQ(columns.longitude, c.longitude) << row;
    EXPECT_EQ(columns.latitude, c.latitude) << row;
    EXPECT_EQ(columns.x, c.x) << row;
    EXPECT_EQ(columns.y, c.y) << row;
    EXPECT_EQ(columns.darwinLongitude, c.darwinLongitude) << row;
    EXPECT_EQ(columns.darwinLatitude, c.darwinLatitude) << row;
    EXPECT_EQ(columns.wordLongitude.first, c.wordLongitude) << row;
    EXPECT_EQ(columns.wordLatitude.first, c.wordLatitude) << row;
    EXPECT_EQ(columns.geometry, c.geometry) << row;
    EXPECT_EQ(columns.code, c.code) << row;
    EXPECT_EQ(columns.fields, 0U) << row;  // set by the reader of the header
  }
}

TEST(CsvHeaderTest, TheCommandLinesNamesAndALineOfNumbersAreTold) {
  LookupCommandLine command;
  command.longitudeColumn = "Easting";
  command.latitudeColumn = "northing";
  const HeaderColumns named =
      headerColumnsOf({"id", "EASTING", " Northing"}, command);
  EXPECT_EQ(named.namedLongitude, 1U);
  EXPECT_EQ(named.namedLatitude, 2U);
  // Matching trims and lowers names, but the list keeps the field's value, so the blank before
  // Northing follows the separator's own.
  EXPECT_EQ(named.names.text, "id, EASTING,  Northing");
  EXPECT_FALSE(named.allNumbers && named.anyNumber);

  // The empty name is skipped rather than counted as text, and "48,86" is read with its comma as a
  // decimal point.
  const HeaderColumns numbers = headerColumnsOf({"2.35", "", "48,86"}, {});
  EXPECT_TRUE(numbers.allNumbers && numbers.anyNumber);
}

TEST(CsvHeaderTest, APositionColumnIsToldByItsName) {
  struct Case {
    const char* field;
    bool position;
  };
  // "lat_lon" has words for both axes, so it names no single coordinate.
  const Case kCases[] = {
      {"lon", true},
      {"\"Latitude\"", true},
      {"x", true},
      {"WKT", true},
      {"longitude_deg", true},
      {"gps_lat", true},
      {"id", false},
      {"lat_lon", false},
      {"", false},
      {"landcover_code", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(isPositionColumn(c.field), c.position) << c.field;
  }
}

}  // namespace
}  // namespace terrain
