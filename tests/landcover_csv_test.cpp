// Drives the real landcover_lookup program on CSV input, and on the texts at
// the globe's edges, off it and with control characters, in temporary
// directories.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/instance_name.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/raster.hpp"

namespace terrain {
namespace {

using testing_support::cellOffset;
using testing_support::ChildProcess;
using testing_support::FileByte;
using testing_support::kLookupFailure;
using testing_support::kRasterBytes;
using testing_support::LaunchOptions;
using testing_support::ProgramResult;
using testing_support::splitLines;

// The cells of the test raster: those of the CSV fixture's points, and the
// cells at the edges of the globe that the texts near them must read.
constexpr FileByte kCells[] = {
    {cellOffset(0, 0), 24},          // (-180, 90)
    {cellOffset(6900, 6270), 16},    // (-122.5, 37.75)
    {cellOffset(21600, 10800), 1},   // (0, 0)
    {cellOffset(6912, 6264), 17},    // (-122.4, 37.8), east and south
    {cellOffset(43199, 10800), 41},  // the last column on the equator
    {cellOffset(0, 10800), 42},      // the first column on the equator
    {cellOffset(21600, 0), 43},      // the first row on the prime meridian
    {cellOffset(21600, 21599), 44},  // the last row on the prime meridian
};

class LandCoverCsvTest : public testing_support::ProgramTest {
 protected:
  LandCoverCsvTest() : ProgramTest(TERRAIN_LANDCOVER_LOOKUP) {}

  void SetUp() override {
    ASSERT_TRUE(
        testing_support::makeRaster(dir() / "world.bin", kRasterBytes,
                                    {std::begin(kCells), std::end(kCells)}));
  }
};

// Runs the Python check of an output against its input: the csv module (and
// pandas and mlr where installed) must read the output, split at
// `delimiter`, as the input's rows with `answers` (code, name, code,
// name...) added.
void expectReadBack(const std::filesystem::path& input,
                    const std::filesystem::path& output,
                    const std::vector<std::string>& answers,
                    const std::string& delimiter = ",") {
  const std::string python = TERRAIN_PYTHON3;
  if (python.find("NOTFOUND") != std::string::npos) {
    if (std::getenv("CI") != nullptr) FAIL() << "python3 is not installed";
    GTEST_SKIP() << "python3 is not installed";
  }
  std::vector<std::string> argv = {python,         TERRAIN_CSV_READ_BACK,
                                   "--delimiter",  delimiter,
                                   input.string(), output.string()};
  argv.insert(argv.end(), answers.begin(), answers.end());
  const ProgramResult check =
      testing_support::runProgram(argv, output.parent_path());
  EXPECT_EQ(check.exitStatus, 0) << check.err;
}

TEST_F(LandCoverCsvTest, TheOutputIsTheInputWithTheClassAdded) {
  const std::filesystem::path input =
      std::filesystem::path(TERRAIN_CSV_FIXTURES) / "points.csv";
  const ProgramResult result =
      run({"--csv", "world.bin"}, testing_support::readFile(input));
  // Each record as it came, quotes, line breaks and line ends kept; the
  // byte order mark written back.
  EXPECT_EQ(result.out,
            "\xef\xbb\xbfid,name,lon,lat,landcover_code,landcover_name\r\n"
            "1,\"Bay, San Francisco\",-122.5,37.75,16,Water Bodies\r\n"
            "2,\"North-west\ncorner\",-180,90,24,Snow or Ice\n"
            "3,Crossing,\"0\",\"0\",1,Urban and Built-Up Land\r\n"
            "4,\"Off \"\"the\"\" globe\",200,0,-1,Unknown\n"
            "5,Bad,abc,37.75,,\n"
            "\n"
            "6,Edge,-122.4,37.8,17,Herbaceous Wetland");
  EXPECT_EQ(result.err,
            "line 6: warning: longitude 200 is off the globe (-180 to 180)\n"
            "line 7: the longitude is not a finite number of degrees: "
            "5,Bad,abc,37.75\n"
            "landcover_lookup: 1 position off the globe, answered -1 "
            "(Unknown)\n"
            "landcover_lookup: 1 record not answered\n");
  EXPECT_EQ(result.exitStatus, kLookupFailure);

  // On one stream, as on a terminal, each message stands between whole
  // records: a warning before its record, a rejection after it.
  const ProgramResult both = testing_support::runProgram(
      {"/bin/sh", "-c", "exec \"$0\" --csv world.bin 2>&1",
       TERRAIN_LANDCOVER_LOOKUP},
      dir(), testing_support::readFile(input));
  EXPECT_EQ(both.out,
            "\xef\xbb\xbfid,name,lon,lat,landcover_code,landcover_name\r\n"
            "1,\"Bay, San Francisco\",-122.5,37.75,16,Water Bodies\r\n"
            "2,\"North-west\ncorner\",-180,90,24,Snow or Ice\n"
            "3,Crossing,\"0\",\"0\",1,Urban and Built-Up Land\r\n"
            "line 6: warning: longitude 200 is off the globe (-180 to 180)\n"
            "4,\"Off \"\"the\"\" globe\",200,0,-1,Unknown\n"
            "5,Bad,abc,37.75,,\n"
            "line 7: the longitude is not a finite number of degrees: "
            "5,Bad,abc,37.75\n"
            "\n"
            "6,Edge,-122.4,37.8,17,Herbaceous Wetland"
            "landcover_lookup: 1 position off the globe, answered -1 "
            "(Unknown)\n"
            "landcover_lookup: 1 record not answered\n");

  testing_support::writeFile(dir() / "out.csv", result.out);
  expectReadBack(input, dir() / "out.csv",
                 {"16", "Water Bodies", "24", "Snow or Ice", "1",
                  "Urban and Built-Up Land", "-1", "Unknown", "", "", "17",
                  "Herbaceous Wetland"});
}

// The older Mac's line ends, written by a script that waits for each answer
// before it writes on: a lone CR is a record's end, answered at once, and an
// LF after it is the same line end, written back after the answer.
TEST_F(LandCoverCsvTest, ARecordEndingInALoneCrIsAnsweredAtOnce) {
  LaunchOptions options;
  options.in = LaunchOptions::Input::kPipe;
  options.out = LaunchOptions::Output::kPipe;
  options.err = LaunchOptions::Errors::kPipe;
  ChildProcess child(argv({"--csv", "world.bin"}), dir(), options);
  struct Step {
    const char* written;
    const char* answer;
  };
  const Step kSteps[] = {
      {"lon,lat\r", "lon,lat,landcover_code,landcover_name"},
      {"-122.5,37.75\r", "-122.5,37.75,16,Water Bodies"},
      {"\n0,0\r", "\n0,0,1,Urban and Built-Up Land"},
  };
  for (const Step& step : kSteps) {
    ASSERT_TRUE(child.write(step.written)) << step.written;
    EXPECT_EQ(child.readUntil('\r'), std::optional<std::string>(step.answer))
        << step.written;
  }
  ASSERT_TRUE(child.write("\nabc,1\r\n"));
  const ProgramResult result = child.finish();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.out,
            "lon,lat,landcover_code,landcover_name\r"
            "-122.5,37.75,16,Water Bodies\r\n"
            "0,0,1,Urban and Built-Up Land\r\n"
            "abc,1,,\r\n");
  // Each line counted once, the LF after a CR included.
  EXPECT_EQ(result.err,
            "line 4: the longitude is not a finite number of degrees: abc,1\n"
            "landcover_lookup: 1 record not answered\n");
  EXPECT_EQ(result.exitStatus, kLookupFailure);
}

TEST_F(LandCoverCsvTest, TheCoordinateColumnsAreFoundByTheirNames) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string header;
    std::string record;              // -122.5, 37.75 in the columns it names
    std::optional<std::string> err;  // none: the record is answered
  };
  const Case kCases[] = {
      {"x and y", {}, "X,Y", "-122.5,37.75", std::nullopt},
      {"long names", {}, "Longitude,Latitude", "-122.5,37.75", std::nullopt},
      {"lng", {}, "lng,lat", "-122.5,37.75", std::nullopt},
      {"long", {}, "id,LONG,LAT", "7,-122.5,37.75", std::nullopt},
      {"blanks and quotes",
       {},
       "\" lat \", Lon\t",
       "37.75,-122.5",
       std::nullopt},
      // Projected metres beside the degrees, as QGIS adds them.
      {"lon and lat before x and y",
       {},
       "X,Y,lon,lat",
       "-13636572.5,4544247.9,-122.5,37.75",
       std::nullopt},
      {"the first that matches",
       {},
       "lon,y,longitude,lat",
       "-122.5,0,0,37.75",
       std::nullopt},
      {"named columns",
       {"--lon-column", "E", "--lat-column", "N"},
       "lon,lat,e,n",
       "0,0,-122.5,37.75",
       std::nullopt},
      {"one named column",
       {"--lat-column", "north"},
       "lon,North",
       "-122.5,37.75",
       std::nullopt},
      {"no coordinates",
       {},
       "id,name",
       "1,2",
       "landcover_lookup: no longitude column in the header split at ',' (lon, "
       "lng, long, longitude or x, or a wkt or geometry column of points): "
       "name it with --lon-column, or the separator with --delimiter\n"
       "landcover_lookup: the header's columns: id, name\n"},
      {"no latitude",
       {},
       "lon,name",
       "1,2",
       "landcover_lookup: no latitude column in the header split at ',' (lat, "
       "latitude or y): name it with --lat-column, or the separator with "
       "--delimiter\n"
       "landcover_lookup: the header's columns: lon, name\n"},
      // As GBIF's downloads name them, latitude first.
      {"Darwin Core",
       {},
       "decimalLatitude,decimalLongitude",
       "37.75,-122.5",
       std::nullopt},
      {"Darwin Core before other names",
       {},
       "verbatimLongitude,decimalLongitude,decimalLatitude,verbatimLatitude",
       "0,-122.5,37.75,0",
       std::nullopt},
      {"words of a name",
       {},
       "longitude_deg,latitude_deg",
       "-122.5,37.75",
       std::nullopt},
      {"capitals and units", {}, "LAT_DD,LON_DD", "37.75,-122.5", std::nullopt},
      {"a datum",
       {},
       "Longitude_WGS84,Latitude_WGS84",
       "-122.5,37.75",
       std::nullopt},
      {"case changes and dashes",
       {},
       "gpsLng,gps-lat",
       "-122.5,37.75",
       std::nullopt},
      {"exact names before words",
       {},
       "lon_dd,lat_dd,lon,lat",
       "0,0,-122.5,37.75",
       std::nullopt},
      {"x and y before words",
       {},
       "x,y,lon_dd,lat_dd",
       "-122.5,37.75,0,0",
       std::nullopt},
      {"two word names",
       {},
       "gps_lon,gps_lat,lat_dd",
       "-122.5,37.75,0",
       "landcover_lookup: two columns may hold the latitude, gps_lat and "
       "lat_dd: name the one to read with --lat-column\n"},
      {"two word names, one chosen",
       {"--lat-column", "lat_dd"},
       "gps_lon,gps_lat,lat_dd",
       "-122.5,0,37.75",
       std::nullopt},
      {"a name with both words",
       {},
       "lat_lon,lat",
       "1,37.75",
       "landcover_lookup: no longitude column in the header split at ',' (lon, "
       "lng, long, longitude or x, or a wkt or geometry column of points): "
       "name it with --lon-column, or the separator with --delimiter\n"
       "landcover_lookup: the header's columns: lat_lon, lat\n"},
      {"many columns listed, the rest counted",
       {},
       "a,b,c,d,e,f,g,h,i,j,k,l,m,n," + std::string(40, 'w'),
       "1",
       "landcover_lookup: no longitude column in the header split at ',' (lon, "
       "lng, long, longitude or x, or a wkt or geometry column of points): "
       "name it with --lon-column, or the separator with --delimiter\n"
       "landcover_lookup: the header's columns: a, b, c, d, e, f, g, h, i, j, "
       "k, l, and 3 more\n"},
      {"a long name cut, invisible characters escaped",
       {},
       std::string(40, 'n') + ",\xe2\x80\xaeid",
       "1",
       "landcover_lookup: no longitude column in the header split at ',' (lon, "
       "lng, long, longitude or x, or a wkt or geometry column of points): "
       "name it with --lon-column, or the separator with --delimiter\n"
       "landcover_lookup: the header's columns: " +
           std::string(32, 'n') + "..., $'\\xe2\\x80\\xaeid'\n"},
      // A character the cut would split is left out whole.
      {"a long name cut before a character",
       {},
       std::string(31, 'n') + "\xc3\xa9tail,id",
       "1",
       "landcover_lookup: no longitude column in the header split at ',' (lon, "
       "lng, long, longitude or x, or a wkt or geometry column of points): "
       "name it with --lon-column, or the separator with --delimiter\n"
       "landcover_lookup: the header's columns: " +
           std::string(31, 'n') + "..., id\n"},
      // A first line of data: no option could name its columns.
      {"no header",
       {},
       "-122.5,37.75",
       "0,0",
       "landcover_lookup: the first line holds numbers, not column names: the "
       "input has no header; add one as its first line, such as lon,lat, "
       "naming each column\n"},
      {"no header, a name among the numbers",
       {},
       "1,Paris,-122.5,37.75",
       "2,x,0,0",
       "landcover_lookup: the first line holds numbers, not column names: the "
       "input has no header; add one as its first line, such as lon,lat, "
       "naming each column\n"},
      // Whole numbers name columns, as years do.
      {"years as column names",
       {},
       "name,2019,2020",
       "x,1,2",
       "landcover_lookup: no longitude column in the header split at ',' (lon, "
       "lng, long, longitude or x, or a wkt or geometry column of points): "
       "name it with --lon-column, or the separator with --delimiter\n"
       "landcover_lookup: the header's columns: name, 2019, 2020\n"},
      {"no column of the name",
       {"--lon-column", "E"},
       "lon,lat",
       "1,2",
       "landcover_lookup: no column E in the header split at ',': the "
       "separator is set with --delimiter\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--csv", "world.bin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string input =
        c.header.empty() ? "" : c.header + "\n" + c.record + "\n";
    const ProgramResult result = run(args, input);
    if (c.err) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, *c.err);
      EXPECT_EQ(result.exitStatus, kLookupFailure);
      continue;
    }
    EXPECT_EQ(result.out, c.header + ",landcover_code,landcover_name\n" +
                              c.record + ",16,Water Bodies\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
  }
  // A column found by the words of its name may hold something else: when
  // its values are no numbers, the run says once which column it read.
  const ProgramResult words =
      run({"--csv", "world.bin"}, "site,long_name,LAT_DD\n1,x,2\n2,y,3\n");
  EXPECT_EQ(words.err,
            "line 2: the longitude is not a finite number of degrees: 1,x,2\n"
            "landcover_lookup: the longitude is read from column long_name, "
            "found by the words of its name: name the column to read with "
            "--lon-column\n"
            "line 3: the longitude is not a finite number of degrees: 2,y,3\n"
            "landcover_lookup: 2 records not answered\n");
  EXPECT_EQ(words.exitStatus, kLookupFailure);
}

TEST_F(LandCoverCsvTest, RecordsNotAnsweredKeepTheirRowsWithEmptyFields) {
  struct Case {
    const char* name;
    std::string record;
    std::string message;  // after "line 2: "
    std::string missing;  // the empty fields up to the header's three
  };
  const std::string huge(std::size_t{1} << 20, '7');
  const Case kCases[] = {
      {"no number", "a,x,37.75",
       "the longitude is not a finite number of degrees: a,x,37.75", ""},
      {"no latitude number", "a,-122.5,\"x\"",
       "the latitude is not a finite number of degrees: a,-122.5,\"x\"", ""},
      {"no number beside a missing one", "a,NA,x",
       "the latitude is not a finite number of degrees: a,NA,x", ""},
      {"too few fields", "a,-122.5",
       "no field in the latitude column: a,-122.5", ","},
      {"one field", "a", "no field in the longitude column: a", ",,"},
      // Shown on one line, in full, as a shell would read it back.
      {"a quoted line break", "\"a\nb\",x,1",
       "the longitude is not a finite number of degrees: $'\"a\\nb\",x,1'", ""},
      // Only a coordinate field is bounded.
      {"a coordinate too long to be one", "a,\"" + huge + "\",1",
       "the longitude is not a finite number of degrees: a,\"" +
           std::string(61, '7') + "...",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result =
        run({"--csv", "world.bin"}, "id,lon,lat\n" + c.record + "\r\nb,0,0\n");
    EXPECT_EQ(result.out, "id,lon,lat,landcover_code,landcover_name\n" +
                              c.record + c.missing +
                              ",,\r\nb,0,0,1,Urban and Built-Up Land\n");
    EXPECT_EQ(result.err, "line 2: " + c.message +
                              "\nlandcover_lookup: 1 record not answered\n");
    EXPECT_EQ(result.exitStatus, kLookupFailure);
  }
}

TEST_F(LandCoverCsvTest,
       ARecordShorterThanTheHeaderHasItsClassInTheNewColumns) {
  // Readers of CSV give a short record's missing fields as empty, so the
  // class must follow them to stand under its names.
  const std::string input =
      "id,lon,lat,note,more\r\n"
      "1,-122.5,37.75\r\n"
      "2,0,0,x\r\n"
      "3,-122.5,37.75,x,y\r\n"
      "4,-122.5\r\n";
  const ProgramResult result = run({"--csv", "world.bin"}, input);
  EXPECT_EQ(result.out,
            "id,lon,lat,note,more,landcover_code,landcover_name\r\n"
            "1,-122.5,37.75,,,16,Water Bodies\r\n"
            "2,0,0,x,,1,Urban and Built-Up Land\r\n"
            "3,-122.5,37.75,x,y,16,Water Bodies\r\n"
            "4,-122.5,,,,,\r\n");
  EXPECT_EQ(result.exitStatus, kLookupFailure);
  testing_support::writeFile(dir() / "in.csv", input);
  testing_support::writeFile(dir() / "out.csv", result.out);
  expectReadBack(dir() / "in.csv", dir() / "out.csv",
                 {"16", "Water Bodies", "1", "Urban and Built-Up Land", "16",
                  "Water Bodies", "", ""});
}

TEST_F(LandCoverCsvTest, EachRecordIsAnsweredBeforeTheNextIsRead) {
  LaunchOptions options;
  options.in = LaunchOptions::Input::kPipe;
  options.out = LaunchOptions::Output::kPipe;
  options.err = LaunchOptions::Errors::kPipe;
  ChildProcess child(argv({"--csv", "world.bin"}), dir(), options);
  ASSERT_TRUE(child.write("lon,lat\r\n"));
  EXPECT_EQ(child.readLine(), std::optional<std::string>(
                                  "lon,lat,landcover_code,landcover_name\r"));
  ASSERT_TRUE(child.write("-122.5,37.75\n"));
  EXPECT_EQ(child.readLine(),
            std::optional<std::string>("-122.5,37.75,16,Water Bodies"));
  const ProgramResult result = child.finish();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(LandCoverCsvTest, TheTextDecidesOnWhichSideOfTheGlobesEdgeItLies) {
  struct Case {
    const char* longitude;
    const char* latitude;
    int code;
  };
  constexpr Case kCases[] = {
      // Each of these reads as the edge itself as a double.
      {"179.99999999999999", "0", 41},
      {"179.9999999999999999", "0", 41},
      {"180.00000000000001", "0", -1},
      {"180.0000000000000000001", "0", -1},
      {"-179.99999999999999", "0", 42},
      {"-180.000000000000001", "0", -1},
      {"0", "89.999999999999999", 43},
      {"0", "90.00000000000001", -1},
      {"0", "-89.99999999999999", 44},
      {"0", "-90.000000000000001", -1},
      {"0", "-9.0000000000000000001e1", -1},
      {"0x1.67fffffffffffffp7", "0", 41},
      {"0x1.680000000000001p7", "0", -1},
      {"0", "-0x1.68000000000001p6", -1},
      // The edges themselves: 180 is the meridian of -180.
      {"180", "0", 42},
      {"-180", "0", 42},
      {"0", "90.0000000000000", 43},
      {"0", "-90", 44},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.longitude << " " << c.latitude);
    const std::string code = std::to_string(c.code);
    const ProgramResult one = run({"world.bin", c.longitude, c.latitude});
    const std::vector<std::string> lines = splitLines(one.out);
    ASSERT_EQ(lines.size(), 4U) << one.out << one.err;
    EXPECT_EQ(lines[3].substr(0, lines[3].find(' ', 9)), "Value is " + code);

    const std::string position = std::string(c.longitude) + "," + c.latitude;
    const ProgramResult batch = run({"world.bin"}, position + "\n");
    const std::string batchAnswer = splitLines(batch.out).at(0);
    EXPECT_EQ(batchAnswer.substr(0, batchAnswer.rfind('\t')),
              std::string(c.longitude) + "\t" + c.latitude + "\t" + code);

    const ProgramResult csv = run({"--csv", "world.bin"}, "x,y\n" + position);
    const std::string csvAnswer = splitLines(csv.out).at(1);
    EXPECT_EQ(csvAnswer.substr(0, csvAnswer.rfind(',')),
              std::string(position).append(",").append(code));
    // Off the globe is said, in each form.
    for (const ProgramResult* result : {&one, &batch, &csv}) {
      EXPECT_EQ(result->err.find("is off the globe") != std::string::npos,
                c.code == -1)
          << result->err;
      EXPECT_EQ(result->exitStatus, 0);
    }
  }
}

TEST_F(LandCoverCsvTest, APositionOffTheGlobeIsSaidWithAHintWhenSwapped) {
  struct Case {
    const char* longitude;
    const char* latitude;
    const char* warning;  // after "landcover_lookup: warning: "
    bool swapped;         // the position on the globe, swapped
  };
  constexpr Case kCases[] = {
      {"37.8", "-122.4",
       "latitude -122.4 is off the globe (-90 to 90): longitude and latitude "
       "swapped?",
       true},
      {"-122.4", "95", "latitude 95 is off the globe (-90 to 90)", false},
      {"190", "10", "longitude 190 is off the globe (-180 to 180)", false},
      {"-190", "95", "longitude -190 and latitude 95 are off the globe", false},
  };
  const std::string counted =
      "landcover_lookup: 1 position off the globe, answered -1 (Unknown)\n";
  const std::string swappedHint =
      "landcover_lookup: most latitudes are off the globe while their "
      "longitudes lie within -90 to 90: the longitude and latitude look "
      "swapped; the longitude comes first, or for a CSV file name the columns "
      "with --lon-column and --lat-column\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.warning);
    const ProgramResult one = run({"world.bin", c.longitude, c.latitude});
    EXPECT_EQ(splitLines(one.out).back(), "Value is -1 \"Unknown\"");
    EXPECT_EQ(one.err,
              std::string("landcover_lookup: warning: ") + c.warning + "\n");
    EXPECT_EQ(one.exitStatus, 0);

    const std::string position =
        std::string(c.longitude) + " " + c.latitude + "\n";
    // One position of two off the globe is a slip of its own: no hint.
    const ProgramResult batch = run({"world.bin"}, "0 0\n" + position);
    EXPECT_EQ(batch.err,
              std::string("line 2: warning: ") + c.warning + "\n" + counted);
    EXPECT_EQ(batch.exitStatus, 0);

    const ProgramResult csv =
        run({"--csv", "world.bin"},
            "lon,lat\n" + std::string(c.longitude) + "," + c.latitude + "\n");
    // All of them off: the hint, when swapping puts them on the globe.
    EXPECT_EQ(csv.err, std::string("line 2: warning: ") + c.warning + "\n" +
                           counted + (c.swapped ? swappedHint : ""));
    EXPECT_EQ(splitLines(csv.out).back(),
              std::string(c.longitude) + "," + c.latitude + ",-1,Unknown");
    EXPECT_EQ(csv.exitStatus, 0);
  }
}

// Returns whether `text` holds a control character other than LF.
bool holdsRawControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n') || u == 0x7f;
  });
}

TEST_F(LandCoverCsvTest, MessagesShowControlCharactersInsteadOfWritingThem) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string err;
  };
  const std::string escape = "\x1b]0;owned\x07";
  ASSERT_TRUE(testing_support::makeRaster(dir() / ("r" + escape + ".bin"), 1));
  const Case kCases[] = {
      {"escape in a line",
       {"world.bin"},
       "1 " + escape + "\n",
       "line 1: the latitude is not a finite number of degrees: $'1 "
       "\\x1b]0;owned\\x07'\n"
       "landcover_lookup: 1 line not answered\n"},
      {"CR inside a line",
       {"world.bin"},
       "1\r2 3\n",
       "line 1: the longitude is not a finite number of degrees: $'1\\r2 "
       "3'\n"
       "landcover_lookup: 1 line not answered\n"},
      {"NUL in a line",
       {"world.bin"},
       std::string("\0 1\n", 4),
       "line 1: the longitude is not a finite number of degrees: $'\\x00 "
       "1'\n"
       "landcover_lookup: 1 line not answered\n"},
      {"escape in a CSV record",
       {"--csv", "world.bin"},
       "lon,lat\n" + escape + ",1\n",
       "line 2: the longitude is not a finite number of degrees: "
       "$'\\x1b]0;owned\\x07,1'\n"
       "landcover_lookup: 1 record not answered\n"},
      {"escape in a coordinate argument",
       {"world.bin", escape, "0"},
       "",
       "Invalid longitude: \"$'\\x1b]0;owned\\x07'\" is not a finite number "
       "of degrees\n"},
      {"escape in a missing file's name",
       {"no" + escape},
       "",
       "landcover_lookup: cannot open the raster $'no\\x1b]0;owned\\x07': No "
       "such file or directory\n"},
      {"CR in a missing file's name",
       {"--csv", "no\rpe"},
       "",
       "landcover_lookup: cannot open the raster $'no\\rpe': No such file or "
       "directory\n"},
      {"escape in a short file's name",
       {"r" + escape + ".bin"},
       "",
       "landcover_lookup: $'r\\x1b]0;owned\\x07.bin' is 1 bytes, not the "
       "933,120,000 of a 43200 \xc3\x97 21600 raster: make the raster as "
       "man landcover_lookup shows in its EXAMPLES\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run(c.args, c.input);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(holdsRawControl(result.err));
    // The batch form's answers on standard output; the CSV form's records
    // go back as they came.
    if (c.args[0] != "--csv") {
      EXPECT_FALSE(holdsRawControl(result.out)) << result.out;
    }
  }
}

TEST_F(LandCoverCsvTest, TheBatchFormSkipsAByteOrderMark) {
  const ProgramResult result =
      run({"world.bin"}, "\xef\xbb\xbf-122.5 37.75\r\n0 0\n");
  EXPECT_EQ(result.out,
            "-122.5\t37.75\t16\tWater Bodies\n0\t0\t1\tUrban and Built-Up "
            "Land\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
}

// Returns the path of the CSV fixture `name`.
std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(TERRAIN_CSV_FIXTURES) / name;
}

// A file of points as a GIS tool or a spreadsheet exports it, from the CSV
// fixtures.
struct ExportCase {
  const char* file;
  std::string delimiter;  // as the reader of the output is told it
  std::vector<std::string> answers;
  std::string err;
  // The output where the row pins its bytes: the separator, the decimal
  // commas, the quotes and the line ends as they came. nullptr: not pinned.
  const char* out;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.file; }

// Returns one row for each export in the CSV fixtures.
std::vector<ExportCase> exportCases() {
  const std::string kMissingOne =
      "landcover_lookup: 1 record without a position, given empty class "
      "fields\n";
  return {
      // Excel in a locale with a decimal comma: a byte order mark, ";",
      // CR LF.
      {"excel_semicolon.csv",
       ";",
       {"16", "Water Bodies", "1", "Urban and Built-Up Land", "17",
        "Herbaceous Wetland"},
       "",
       "\xef\xbb\xbfid;name;lon;lat;landcover_code;landcover_name\r\n"
       "1;Bay;-122,5;37,75;16;Water Bodies\r\n"
       "2;\"Crossing; zero\";0;0;1;Urban and Built-Up Land\r\n"
       "3;Edge;-122,4;37,8;17;Herbaceous Wetland\r\n"},
      // R's write.table with sep = "\t", and its write.csv: NA for a gap.
      {"r_write_table.tsv",
       "\t",
       {"16", "Water Bodies", "", "", "1", "Urban and Built-Up Land"},
       kMissingOne,
       nullptr},
      {"r_write_csv.csv",
       ",",
       {"16", "Water Bodies", "", "", "1", "Urban and Built-Up Land"},
       kMissingOne,
       nullptr},
      // pandas' to_csv: an unnamed index column, a gap left empty.
      {"pandas_to_csv.csv",
       ",",
       {"16", "Water Bodies", "", "", "1", "Urban and Built-Up Land"},
       kMissingOne,
       nullptr},
      // QGIS, with the geometry as WKT, and with X and Y in metres added.
      {"qgis_wkt.csv",
       ",",
       {"16", "Water Bodies", "1", "Urban and Built-Up Land", "", ""},
       kMissingOne,
       nullptr},
      {"qgis_xy.csv",
       ",",
       {"16", "Water Bodies", "17", "Herbaceous Wetland"},
       "",
       nullptr},
      // GeoPandas' to_csv: a geometry column, an empty one for None.
      {"geopandas_geometry.csv",
       ",",
       {"16", "Water Bodies", "17", "Herbaceous Wetland", "", ""},
       kMissingOne,
       nullptr},
      // Excel for the Mac's older CSV: lone CRs.
      {"mac_cr.csv",
       ",",
       {"16", "Water Bodies", "1", "Urban and Built-Up Land"},
       "",
       "lon,lat,name,landcover_code,landcover_name\r"
       "-122.5,37.75,SF,16,Water Bodies\r"
       "0,0,Null Island,1,Urban and Built-Up Land\r"},
  };
}

// Each export is a test of its own, in a directory of its own, so that the
// exports run side by side.
class LandCoverCsvExportTest : public LandCoverCsvTest,
                               public testing::WithParamInterface<ExportCase> {
};

TEST_P(LandCoverCsvExportTest,
       ExportsAsGisToolsAndSpreadsheetsWriteThemAreAnswered) {
  const ExportCase& c = GetParam();
  const ProgramResult result =
      run({"--csv", "world.bin", fixture(c.file).string()});
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.exitStatus, 0);
  if (c.out != nullptr) {
    EXPECT_EQ(result.out, c.out);
  }
  testing_support::writeFile(dir() / "out.csv", result.out);
  expectReadBack(fixture(c.file), dir() / "out.csv", c.answers, c.delimiter);
  // Run again on its own output, it fills the columns it added in place:
  // the same bytes.
  const ProgramResult again = run({"--csv", "world.bin", "out.csv"});
  EXPECT_EQ(again.out, result.out);
  EXPECT_EQ(again.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LandCoverCsvExportTest, testing::ValuesIn(exportCases()),
    [](const testing::TestParamInfo<ExportCase>& row) {
      return testing_support::instanceName(
          std::filesystem::path(row.param.file).stem().string());
    });

TEST_F(LandCoverCsvTest, TheSeparatorIsTheHeadersOrTheOneGiven) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string out;  // empty: refused
    std::string err;
  };
  const Case kCases[] = {
      {"a vertical bar",
       {},
       "id|lon|lat\n1|-122.5|37.75\n",
       "id|lon|lat|landcover_code|landcover_name\n1|-122.5|37.75|16|Water "
       "Bodies\n",
       ""},
      // The most fields win; a comma inside quotes counts for nothing.
      {"more semicolons than commas",
       {},
       "\"a,b,c\";lon;lat\nx;-122,5;37,75\n",
       "\"a,b,c\";lon;lat;landcover_code;landcover_name\nx;-122,5;37,75;16;"
       "Water Bodies\n",
       ""},
      // Three commas and three TABs: a tie, which the comma wins.
      {"a TAB given",
       {"--delimiter", "tab"},
       "a,b,c\tlon\tlat\n1,2,3\t-122.5\t37.75\n",
       "a,b,c\tlon\tlat\tlandcover_code\tlandcover_name\n1,2,3\t-122.5\t37."
       "75\t16\tWater Bodies\n",
       ""},
      // With commas between the fields, a comma is no decimal point.
      {"a decimal comma only with ; or TAB",
       {},
       "lon,lat\n\"-122,5\",\"37,75\"\n",
       "lon,lat,landcover_code,landcover_name\n\"-122,5\",\"37,75\",,\n",
       "line 2: the longitude is not a finite number of degrees: "
       "\"-122,5\",\"37,75\"\n"
       "landcover_lookup: a coordinate is written with a decimal comma, which "
       "is read as one only with ';' or TAB as the separator: save the file "
       "with ';' between the fields, or name its separator with --delimiter\n"
       "landcover_lookup: 1 record not answered\n"},
      {"the header not split where it is given",
       {"--delimiter", ","},
       "lon;lat\n-122,5;37,75\n",
       "",
       "landcover_lookup: no longitude column in the header split at ',' "
       "(lon, lng, long, longitude or x, or a wkt or geometry column of "
       "points): name it with --lon-column, or the separator with "
       "--delimiter\n"
       "landcover_lookup: the header's columns: lon;lat\n"},
      {"a TAB named in the message",
       {"--delimiter", "tab"},
       "id;lon;lat\n",
       "",
       "landcover_lookup: no longitude column in the header split at tab "
       "(lon, lng, long, longitude or x, or a wkt or geometry column of "
       "points): name it with --lon-column, or the separator with "
       "--delimiter\n"
       "landcover_lookup: the header's columns: id;lon;lat\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--csv", "world.bin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult result = run(args, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus,
              c.out.empty() || !c.err.empty() ? kLookupFailure : 0);
  }
  // A separator that cannot be one is a usage error that says why.
  struct Refusal {
    const char* delimiter;
    const char* problem;
  };
  const Refusal kRefusals[] = {
      {"ab",
       "landcover_lookup: --delimiter ab: not one character (use tab for a "
       "TAB)\n"},
      {"\"",
       "landcover_lookup: --delimiter '\"': a quote, CR or LF cannot separate "
       "fields\n"},
      {"\n",
       "landcover_lookup: --delimiter $'\\n': a quote, CR or LF cannot "
       "separate fields\n"},
  };
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.delimiter);
    const ProgramResult bad =
        run({"--csv", "world.bin", "--delimiter", r.delimiter}, "lon,lat\n");
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind(std::string(r.problem) + "Usage: ", 0), 0U)
        << bad.err;
    EXPECT_EQ(bad.exitStatus, kLookupFailure);
  }
}

TEST_F(LandCoverCsvTest, RecordsWithMoreFieldsThanTheHeaderAreCounted) {
  const std::string kMore =
      "landcover_lookup: 1 record with more fields than the header's ";
  const std::string kFollows =
      ": the class follows the extra fields there, not under the header's "
      "names\n";
  const std::string kDecimalComma =
      "landcover_lookup: a coordinate may be written with a decimal comma, "
      "which a comma between the fields splits in two: save the file with "
      "';' between the fields, or with the coordinates quoted\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string err;
  };
  const Case kCases[] = {
      // Read as the fields stand, -122 and 5: the count and the hint say
      // why the answer may be wrong.
      {"decimal commas, unquoted",
       {},
       "name,lon,lat\nbay,-122,5,37,75\n",
       kMore + "3" + kFollows + kDecimalComma},
      {"one field more",
       {},
       "lon,lat\n-122.5,37.75,x\n",
       kMore + "2" + kFollows},
      {"whole numbers, one field more",
       {},
       "lon,lat\n-122,37,x\n",
       kMore + "2" + kFollows},
      {"the class in place",
       {},
       "lon,lat,landcover_code,landcover_name\n-122.5,37.75,,,x\n",
       kMore + "4\n"},
      {"a WKT point",
       {},
       "wkt,id\n\"POINT (-122.5 37.75)\",1,2\n",
       kMore + "2" + kFollows},
      {"semicolons, where a decimal comma is read",
       {"--delimiter", ";"},
       "lon;lat\n-122;37;5;6\n",
       kMore + "2" + kFollows},
      {"as many fields as the header", {}, "lon,lat,id\n-122,37,5\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--csv", "world.bin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult result = run(args, c.input);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(LandCoverCsvTest, ARecordWithoutAPositionIsCountedAndDoesNotFail) {
  const char* const kMissing[] = {"",     "NA",   "n/a",  "NaN",
                                  "null", "None", " NA ", "\"\""};
  for (const char* missing : kMissing) {
    SCOPED_TRACE(missing);
    const std::string input = std::string("id,lon,lat\n1,") + missing + "," +
                              missing + "\n2,0,0\n3,-122.5," + missing + "\n";
    const ProgramResult result = run({"--csv", "world.bin"}, input);
    EXPECT_EQ(result.out,
              std::string("id,lon,lat,landcover_code,landcover_name\n1,") +
                  missing + "," + missing +
                  ",,\n2,0,0,1,Urban and Built-Up Land\n3,-122.5," + missing +
                  ",,\n");
    EXPECT_EQ(result.err,
              "landcover_lookup: 2 records without a position, given empty "
              "class fields\n");
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(LandCoverCsvTest, ARowOfEmptyFieldsIsARecordWithoutAPosition) {
  // As spreadsheets export an empty row: its separators make it fields, a
  // TAB among them, even though a line of blanks and tabs is blank.
  struct Case {
    const char* name;
    std::string input;
    std::string out;
  };
  const Case kCases[] = {
      {"commas", "lon,lat\n,\n \n",
       "lon,lat,landcover_code,landcover_name\n,,,\n \n"},
      {"TABs", "lon\tlat\n\t\n \n",
       "lon\tlat\tlandcover_code\tlandcover_name\n\t\t\t\n \n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run({"--csv", "world.bin"}, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err,
              "landcover_lookup: 1 record without a position, given empty "
              "class fields\n");
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(LandCoverCsvTest, RecordsAndHeadersOfAnyLengthAreAnswered) {
  // Sixty columns with long names, a notes field far longer than the
  // buffer, the position last.
  std::string header;
  std::string record;
  for (int i = 0; i < 58; ++i) {
    header +=
        "attribute_with_a_long_descriptive_name_" + std::to_string(i) + ",";
    record += (i == 7 ? "\"" + std::string(std::size_t{1} << 18, 'n') +
                            ",\nstill notes\""
                      : std::to_string(i)) +
              ",";
  }
  ASSERT_GT(header.size(), 1024U);
  const std::string input =
      header + "lon,lat\r\n" + record + "-122.5,37.75\r\n" + record + "0,0\r\n";
  const ProgramResult result = run({"--csv", "world.bin"}, input);
  EXPECT_EQ(result.out, header + "lon,lat,landcover_code,landcover_name\r\n" +
                            record + "-122.5,37.75,16,Water Bodies\r\n" +
                            record + "0,0,1,Urban and Built-Up Land\r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);

  // The class columns of a record longer than the buffer are filled in
  // place when they follow the position; before it, they cannot be.
  const std::string notes =
      "\"" + std::string(std::size_t{1} << 18, 'n') + "\"";
  const ProgramResult after = run(
      {"--csv", "world.bin"}, "notes,lon,lat,landcover_code,landcover_name\n" +
                                  notes + ",-122.5,37.75,,\n");
  EXPECT_EQ(after.out, "notes,lon,lat,landcover_code,landcover_name\n" + notes +
                           ",-122.5,37.75,16,Water Bodies\n");
  EXPECT_EQ(after.exitStatus, 0);
  const ProgramResult before =
      run({"--csv", "world.bin"},
          "landcover_code,landcover_name,notes,lon,lat\n0,x," + notes +
              ",-122.5,37.75\n");
  EXPECT_EQ(before.out, "landcover_code,landcover_name,notes,lon,lat\n,," +
                            notes + ",-122.5,37.75\n");
  EXPECT_EQ(before.err,
            "line 2: its landcover_code or landcover_name field stands "
            "before its position, in a record too long to hold: 0,x,\"" +
                std::string(59, 'n') +
                "...\nlandcover_lookup: 1 record not answered\n");
  EXPECT_EQ(before.exitStatus, kLookupFailure);
}

TEST_F(LandCoverCsvTest, BlankLinesBeforeTheHeaderAndAnOpenQuoteRoundTrip) {
  const std::string input = "\n\r\nid,lon,lat,note\n1,0,0,\"open\nto the end";
  const ProgramResult result = run({"--csv", "world.bin"}, input);
  // The quote is closed before the class fields, so that readers of CSV
  // see them; the record is still not answered.
  EXPECT_EQ(result.out,
            "\n\r\nid,lon,lat,note,landcover_code,landcover_name\n"
            "1,0,0,\"open\nto the end\",,");
  EXPECT_EQ(result.err,
            "line 4: a quoted field is not closed: $'1,0,0,\"open\\nto the "
            "end'\nlandcover_lookup: 1 record not answered\n");
  EXPECT_EQ(result.exitStatus, kLookupFailure);
  testing_support::writeFile(dir() / "in.csv", input);
  testing_support::writeFile(dir() / "out.csv", result.out);
  expectReadBack(dir() / "in.csv", dir() / "out.csv", {"", ""});
}

TEST_F(LandCoverCsvTest, InputWithoutAHeaderIsSaidForWhatItIs) {
  // No header to look into: a message about its columns would be false.
  const std::string kNoHeader =
      "landcover_lookup: no CSV header: the input is empty or holds only "
      "blank lines\n";
  testing_support::writeFile(dir() / "empty.csv", "");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string err;
  };
  const Case kCases[] = {
      {"empty", {"--csv", "world.bin"}, "", kNoHeader},
      {"blank lines", {"--csv", "world.bin"}, "\n \r\n\t\n", kNoHeader},
      {"an empty file", {"--csv", "world.bin", "empty.csv"}, "", kNoHeader},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run(c.args, c.input);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, kLookupFailure);
  }
  // A read that fails is said once, with its reason.
  LaunchOptions closed;
  closed.in = LaunchOptions::Input::kClosed;
  const ProgramResult result = runWith({"--csv", "world.bin"}, closed);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "landcover_lookup: cannot read standard input: Bad file "
            "descriptor\n");
  EXPECT_EQ(result.exitStatus, kLookupFailure);
}

TEST_F(LandCoverCsvTest, ThePointsFileIsNamedOrStandardInput) {
  testing_support::writeFile(dir() / "points.csv", "lon,lat\n-122.5,37.75\n");
  const std::string answered =
      "lon,lat,landcover_code,landcover_name\n-122.5,37.75,16,Water Bodies\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--csv", "world.bin", "points.csv"},
        std::vector<std::string>{"--lon-column", "lon", "points.csv", "--csv",
                                 "world.bin"},
        std::vector<std::string>{"--csv", "world.bin", "-"}}) {
    const ProgramResult result =
        run(args, testing_support::readFile(dir() / "points.csv"));
    EXPECT_EQ(result.out, answered) << args.back();
    EXPECT_EQ(result.exitStatus, 0) << args.back();
  }
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* err;
  };
  const Case kCases[] = {
      {"missing",
       {"--csv", "world.bin", "nope.csv"},
       "landcover_lookup: cannot open nope.csv: No such file or directory\n"},
      {"a directory",
       {"--csv", "world.bin", "."},
       "landcover_lookup: cannot open .: Is a directory\n"},
      // Opened first, so a missing raster is not said too.
      {"missing beside a missing raster",
       {"--csv", "none.bin", "nope.csv"},
       "landcover_lookup: cannot open nope.csv: No such file or directory\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run(c.args, "lon,lat\n0,0\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, kLookupFailure);
  }
}

TEST_F(LandCoverCsvTest, Utf16InputIsNamedWithTheWayToUtf8) {
  // Excel's "Unicode Text": UTF-16 with its byte order mark, TAB-separated.
  using namespace std::string_literals;
  const std::string kWay =
      "landcover_lookup: the input is UTF-16 text, as Excel's \"Unicode "
      "Text\" saves it: save it as \"CSV UTF-8\", or convert it with iconv "
      "-f UTF-16 -t UTF-8\n";
  for (const std::string& input : {"\xff\xfel\0o\0n\0\t\0l\0a\0t\0\r\0\n\0"s,
                                   "\xfe\xff\0l\0o\0n\0\t\0l\0a\0t\0\r\0\n"s}) {
    SCOPED_TRACE(input.substr(0, 2) == "\xff\xfe" ? "little-endian"
                                                  : "big-endian");
    const ProgramResult result = run({"--csv", "world.bin"}, input);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kWay);
    EXPECT_EQ(result.exitStatus, kLookupFailure);
  }
}

TEST_F(LandCoverCsvTest, AnInputThatIsAlsoTheOutputIsRefused) {
  // Appended to the file it reads, a run would read its own answers back
  // without end, and grow the file until the disk is full: the shell's
  // limit on the size of a file ends such a run early.
  std::string points = "lon,lat\n";
  for (int i = 0; i < 20000; ++i) points += "-122.5,37.75\n";
  struct Case {
    const char* name;
    const char* command;
    const char* input;
  };
  const Case kCases[] = {
      {"the points file",
       "ulimit -f 20000; exec \"$0\" --csv world.bin points.csv >> points.csv",
       "points.csv"},
      {"standard input",
       "ulimit -f 20000; exec \"$0\" --csv world.bin < points.csv >> "
       "points.csv",
       "standard input"},
      {"the batch form",
       "ulimit -f 20000; exec \"$0\" world.bin < points.csv >> points.csv",
       "standard input"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::writeFile(dir() / "points.csv", points);
    const ProgramResult result = testing_support::runProgram(
        {"/bin/sh", "-c", c.command, TERRAIN_LANDCOVER_LOOKUP}, dir());
    EXPECT_EQ(result.err,
              std::string("landcover_lookup: ") + c.input +
                  " is also standard output, which would read the answers "
                  "back without end: write them to another file\n");
    EXPECT_EQ(result.exitStatus, kLookupFailure);
    EXPECT_EQ(testing_support::readFile(dir() / "points.csv"), points);
  }
}

// A whole input off the globe is read the wrong way: projected metres, or
// its longitudes and latitudes swapped. The run says so at the end, once;
// its answers and exit status stay those of positions off the globe.
TEST_F(LandCoverCsvTest, AnInputMostlyOffTheGlobeGetsAHintAtItsCause) {
  const std::string projected =
      "landcover_lookup: most positions are thousands of degrees or more off "
      "the globe, as projected coordinates in metres are: reproject them to "
      "longitude and latitude first, such as ogr2ogr -f CSV -s_srs EPSG:3857 "
      "-t_srs EPSG:4326 -lco GEOMETRY=AS_XY points_4326.csv points.csv (with "
      "the source's own EPSG code), or gdalwarp -t_srs EPSG:4326 for a raster "
      "of the points\n";
  const std::string swapped =
      "landcover_lookup: most latitudes are off the globe while their "
      "longitudes lie within -90 to 90: the longitude and latitude look "
      "swapped; the longitude comes first, or for a CSV file name the columns "
      "with --lon-column and --lat-column\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string summary;  // the last lines of standard error
  };
  const Case kCases[] = {
      // As ogr2ogr -t_srs EPSG:3857 -lco GEOMETRY=AS_XY writes them.
      {"metres in a CSV",
       {"--csv", "world.bin"},
       "X,Y,name\n-13636572.5,4544247.9,bay\n261845.7,6250566.7,paris\n0,0,"
       "null island\n",
       "landcover_lookup: 2 positions off the globe, answered -1 (Unknown)\n" +
           projected},
      {"metres in the batch form",
       {"world.bin"},
       "-13636572.5 4544247.9\n",
       "landcover_lookup: 1 position off the globe, answered -1 (Unknown)\n" +
           projected},
      {"swapped in the batch form",
       {"world.bin"},
       "37.75 -122.5\n48.86,2.35\n10 -100\n",
       "landcover_lookup: 2 positions off the globe, answered -1 (Unknown)\n" +
           swapped},
      {"swapped in a CSV",
       {"--csv", "world.bin"},
       "lat,lon\n-122.5,37.75\n",
       "landcover_lookup: 1 position off the globe, answered -1 (Unknown)\n" +
           swapped},
      // Half or fewer off the globe are slips of their own.
      {"a few off",
       {"world.bin"},
       "37.75 -122.5\n0 0\n",
       "landcover_lookup: 1 position off the globe, answered -1 (Unknown)\n"},
      {"off, but not as either cause",
       {"world.bin"},
       "200 0\n",
       "landcover_lookup: 1 position off the globe, answered -1 (Unknown)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run(c.args, c.input);
    ASSERT_GE(result.err.size(), c.summary.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - c.summary.size()),
              c.summary)
        << result.err;
    EXPECT_NE(result.out.find("-1"), std::string::npos) << result.out;
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(LandCoverCsvTest, LikelySlipsGetAHint) {
  // A CSV given to the plain batch form: one hint, after the first line's
  // message, and a count at the end.
  const ProgramResult csv =
      run({"world.bin"}, "name;lat;lon\nBay;37,75;-122,5\nCity;1;2;3\n");
  EXPECT_EQ(csv.err,
            "line 1: not a longitude and a latitude: name;lat;lon\n"
            "landcover_lookup: line 1 looks like the header of a CSV file: "
            "for CSV input use landcover_lookup --csv <filename>\n"
            "line 2: not a longitude and a latitude: Bay;37,75;-122,5\n"
            "line 3: not a longitude and a latitude: City;1;2;3\n"
            "landcover_lookup: 3 lines not answered\n");
  EXPECT_EQ(csv.exitStatus, kLookupFailure);
  // A header split at blanks or tabs, as the batch form's own lines are,
  // and one after blank lines, which are skipped as input.
  struct Header {
    const char* lines;
    const char* option;  // the hint's option for the separator
    const char* number;  // the header's line
  };
  const Header kHeaders[] = {
      {"lon lat", " --delimiter ' '", "1"},
      {"  Longitude   Latitude", " --delimiter ' '", "1"},
      {"lon\tlat", "", "1"},
      {"x y", " --delimiter ' '", "1"},
      {"\nlon lat", " --delimiter ' '", "2"},
      {"\n \t\nlon,lat", "", "3"}};
  for (const Header& h : kHeaders) {
    SCOPED_TRACE(h.lines);
    const ProgramResult header =
        run({"world.bin"}, std::string(h.lines) + "\n-122.5 37.75\n");
    EXPECT_EQ(header.out, "-122.5\t37.75\t16\tWater Bodies\n");
    EXPECT_NE(
        header.err.find("\nlandcover_lookup: line " + std::string(h.number) +
                        " looks like the header of a CSV "
                        "file: for CSV input use landcover_lookup --csv "
                        "<filename>" +
                        std::string(h.option) +
                        "\nlandcover_lookup: 1 line not answered\n"),
        std::string::npos)
        << header.err;
    EXPECT_EQ(header.exitStatus, kLookupFailure);
  }
  // A first line that is only a wrong position gets no hint, nor does a
  // header after a position.
  const ProgramResult typo = run({"world.bin"}, "1 2 3\n");
  EXPECT_EQ(typo.err,
            "line 1: not a longitude and a latitude: 1 2 3\n"
            "landcover_lookup: 1 line not answered\n");
  const ProgramResult late = run({"world.bin"}, "-122.5 37.75\n\nlon,lat\n");
  EXPECT_EQ(late.out, "-122.5\t37.75\t16\tWater Bodies\n");
  EXPECT_EQ(late.err,
            "line 3: the longitude is not a finite number of degrees: lon,lat\n"
            "landcover_lookup: 1 line not answered\n");

  // The raster given last.
  const ProgramResult last = run({"-122.5", "37.75", "world.bin"});
  EXPECT_EQ(last.out, "");
  EXPECT_EQ(last.err,
            "Invalid latitude: \"world.bin\" is not a finite number of "
            "degrees\nlandcover_lookup: the raster file comes first: " +
                std::string(TERRAIN_LANDCOVER_LOOKUP) +
                " world.bin -122.5 37.75\n");
  EXPECT_EQ(last.exitStatus, kLookupFailure);
  // Not when the last argument names no file.
  const ProgramResult noFile = run({"-122.5", "37.75", "nope.bin"});
  EXPECT_EQ(noFile.err.find("comes first"), std::string::npos) << noFile.err;

  // The CSV option given after the raster, and a file of positions named
  // where the batch form reads standard input: the failure's last line
  // says how the command reads.
  testing_support::writeFile(dir() / "points.csv", "lon,lat\n0,0\n");
  const std::string program = TERRAIN_LANDCOVER_LOOKUP;
  const std::string kIsText =
      "is text, such as CSV or positions, not a raster: the raster's file "
      "name ";
  const std::string kCsvGivenAsRaster =
      "landcover_lookup: points.csv " + kIsText +
      "comes right after --csv, as landcover_lookup --csv <filename> "
      "[<points.csv>]\n";
  struct Case {
    std::vector<std::string> args;
    std::string hint;
  };
  const Case kCases[] = {
      {{"world.bin", "--csv", "points.csv"},
       "landcover_lookup: --csv comes first: " + program +
           " --csv world.bin points.csv\n"},
      {{"world.bin", "--csv"},
       "landcover_lookup: --csv comes first: " + program +
           " --csv world.bin\n"},
      {{"world.bin", "--lon-column", "lon", "--csv", "points.csv"},
       "landcover_lookup: --csv comes first: " + program +
           " --csv world.bin --lon-column lon points.csv\n"},
      {{"world.bin", "points.csv"},
       "landcover_lookup: the positions are read from standard input: " +
           program + " world.bin < points.csv, or for a CSV file: " + program +
           " --csv world.bin points.csv\n"},
      // Given to the CSV form second, the raster is all that is wrong: its
      // size is not the points file's fault.
      {{"--csv", "points.csv", "world.bin"},
       "landcover_lookup: the raster file comes first: " + program +
           " --csv world.bin points.csv\n"},
      {{"--csv", "points.csv", "world.bin", "--delimiter", ","},
       "landcover_lookup: the raster file comes first: " + program +
           " --csv world.bin points.csv --delimiter ,\n"},
      // The raster is the file of the grid's size, wherever it stands.
      {{"points.csv", "world.bin"},
       "landcover_lookup: the positions are read from standard input: " +
           program + " world.bin < points.csv, or for a CSV file: " + program +
           " --csv world.bin points.csv\n"},
      // The raster left out, or the points file given in its place: what
      // is wrong is the place of the file, not its size.
      {{"--csv", "points.csv"}, kCsvGivenAsRaster},
      {{"--csv", "points.csv", "points.csv"}, kCsvGivenAsRaster},
      {{"--csv", "points.csv", "-", "--delimiter", ","}, kCsvGivenAsRaster},
      {{"points.csv"},
       "landcover_lookup: points.csv " + kIsText +
           "comes first, with the positions on standard input: "
           "landcover_lookup <filename> < points.csv, or for a CSV file: "
           "landcover_lookup --csv <filename> points.csv\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProgramResult slip = run(c.args);
    EXPECT_EQ(slip.out, "");
    ASSERT_GE(slip.err.size(), c.hint.size()) << slip.err;
    EXPECT_EQ(slip.err.substr(slip.err.size() - c.hint.size()), c.hint)
        << slip.err;
    if (c.args.front() == "--csv") {
      EXPECT_EQ(slip.err, c.hint);
    }
    EXPECT_EQ(slip.exitStatus, kLookupFailure);
  }
  // Given one position, the points file is read as the grid after the
  // warning, as any raster of another size is.
  const ProgramResult onePosition = run({"points.csv", "2", "3"});
  EXPECT_EQ(onePosition.err,
            "landcover_lookup: warning: points.csv is 12 bytes, not the "
            "933,120,000 of a 43200 \xc3\x97 21600 raster\n"
            "landcover_lookup: points.csv " +
                kIsText +
                "comes first, as landcover_lookup <filename> <lon> <lat>\n"
                "Died with exception: Failed to read character\n");
  EXPECT_EQ(onePosition.exitStatus, kLookupFailure);
  // Options put right after --csv, where the raster belongs, before the
  // files: the raster is what is out of place, not a second points file.
  const ProgramResult optionFirst =
      run({"--csv", "--delimiter", ",", "points.csv", "world.bin"});
  EXPECT_EQ(optionFirst.out, "");
  EXPECT_EQ(optionFirst.err.rfind(
                "landcover_lookup: --csv is followed by --delimiter, an "
                "option: the raster's file name comes right after --csv, as "
                "--csv <filename>\nUsage: ",
                0),
            0U)
      << optionFirst.err;
  EXPECT_EQ(optionFirst.exitStatus, kLookupFailure);
  // The CSV form's options stand in any order before --csv: a run of it
  // that fails gets no hint at the order.
  testing_support::writeFile(dir() / "bad.csv", "lon,lat\nabc,0\n");
  const ProgramResult options =
      run({"--lon-column", "lon", "--csv", "world.bin", "bad.csv"});
  EXPECT_EQ(options.err,
            "line 2: the longitude is not a finite number of degrees: abc,0\n"
            "landcover_lookup: 1 record not answered\n");
  EXPECT_EQ(options.exitStatus, kLookupFailure);
  // A second word that names no file is more likely a latitude left out.
  const ProgramResult noPoints = run({"world.bin", "37.75"});
  EXPECT_EQ(noPoints.err.find("are read from"), std::string::npos)
      << noPoints.err;
}

}  // namespace
}  // namespace terrain
