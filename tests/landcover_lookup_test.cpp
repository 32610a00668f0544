// Drives the real landcover_lookup program in temporary directories, on
// rasters the tests make there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "landcover/landcover.hpp"
#include "posix/descriptor.hpp"
#include "terrain/version.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/lost_output.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/raster.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::cellOffset;
using testing_support::ChildProcess;
using testing_support::FileByte;
using testing_support::kLookupFailure;
using testing_support::kRasterBytes;
using testing_support::LaunchOptions;
using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::splitLines;

// Cells of the test raster: San Francisco Bay, the first byte of the file
// (the north-west corner), the crossing of equator and prime meridian, and
// the last byte (the south-east corner).
constexpr std::uintmax_t kBayOffset = cellOffset(6900, 6270);
constexpr std::uintmax_t kCrossingOffset = cellOffset(21600, 10800);
constexpr std::uintmax_t kLastOffset = kRasterBytes - 1;
// The cell east and south of the corner at (-122.4, 37.8), and the cells
// west and north of it.
constexpr std::uintmax_t kEdgeOffset = cellOffset(6912, 6264);
constexpr std::uintmax_t kWestOfEdgeOffset = cellOffset(6911, 6264);
constexpr std::uintmax_t kNorthOfEdgeOffset = cellOffset(6912, 6263);

// The cells of world.bin, the raster most tests read.
constexpr FileByte kWorldCells[] = {{0, 24},
                                    {kBayOffset, 16},
                                    {kCrossingOffset, 1},
                                    {kLastOffset, 200},
                                    {kEdgeOffset, 17},
                                    {kWestOfEdgeOffset, 18},
                                    {kNorthOfEdgeOffset, 19}};

// The answer of the batch form for a position of world.bin in the bay.
constexpr const char* kBayAnswer = "-122.5\t37.75\t16\tWater Bodies";
constexpr const char* kCannotWrite =
    "landcover_lookup: cannot write standard output: ";

class LandCoverLookupTest : public testing_support::ProgramTest {
 protected:
  LandCoverLookupTest() : ProgramTest(TERRAIN_LANDCOVER_LOOKUP) {}

  // Makes the raster `name` in dir() of `size` zero bytes except `cells`,
  // or returns a failure naming it.
  [[nodiscard]] testing::AssertionResult makeRaster(
      const std::string& name, std::uintmax_t size,
      const std::vector<FileByte>& cells) const {
    return testing_support::makeRaster(dir() / name, size, cells);
  }

  // Makes world.bin, a full-size raster of kWorldCells, or returns a failure.
  [[nodiscard]] testing::AssertionResult makeWorld() const {
    return makeRaster("world.bin", kRasterBytes, worldCells());
  }

  // Returns kWorldCells.
  static std::vector<FileByte> worldCells() {
    return {std::begin(kWorldCells), std::end(kWorldCells)};
  }

  // Returns the options of a program fed and read through pipes.
  static LaunchOptions pipes() {
    LaunchOptions options;
    options.in = LaunchOptions::Input::kPipe;
    options.out = LaunchOptions::Output::kPipe;
    options.err = LaunchOptions::Errors::kPipe;
    return options;
  }
};

TEST_F(LandCoverLookupTest, PrintsTheClassOfTheCellHoldingThePosition) {
  struct Case {
    const char* longitude;
    const char* latitude;
    std::vector<std::string> echoAndResult;  // the three lines after "File:"
    const char* err = "";
  };
  const Case kCases[] = {
      {"-122.5",
       "37.75",
       {"Longitude: -122.5", "Latitude: 37.75",
        "Value is 16 \"Water Bodies\""}},
      {"-180",
       "90",
       {"Longitude: -180", "Latitude: 90", "Value is 24 \"Snow or Ice\""}},
      {"179.999",
       "-89.999",
       {"Longitude: 179.999", "Latitude: -89.999", "Value is 200 \"Unknown\""}},
      // Off the grid is an answer, not a failure.
      {"200",
       "0",
       {"Longitude: 200", "Latitude: 0", "Value is -1 \"Unknown\""},
       "landcover_lookup: warning: longitude 200 is off the globe (-180 to "
       "180)\n"},
      // Blanks around a number, exponents and values too small for a double
      // are all still numbers.
      {" 0 ",
       "\t1e-999",
       {"Longitude: 0", "Latitude: 0",
        "Value is 1 \"Urban and Built-Up Land\""}},
      {"-1.22499e2",
       "37.749",
       {"Longitude: -122.499", "Latitude: 37.749",
        "Value is 16 \"Water Bodies\""}},
      // On the corner of four cells: the one east and south of it.
      {"-122.4",
       "37.8",
       {"Longitude: -122.4", "Latitude: 37.8",
        "Value is 17 \"Herbaceous Wetland\""}},
  };
  ASSERT_TRUE(makeWorld());
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.longitude << "\" \"" << c.latitude << "\"");
    const ProgramResult result = run({"world.bin", c.longitude, c.latitude});
    std::vector<std::string> expected = {"File: world.bin"};
    expected.insert(expected.end(), c.echoAndResult.begin(),
                    c.echoAndResult.end());
    EXPECT_EQ(splitLines(result.out), expected);
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, 0);
  }
}

// The usage lines, for the program at `program`.
std::string usage(const std::string& program) {
  return "Usage: " + program + " <filename> <lon> <lat>\n" +
         "   or: " + program +
         " <filename>   (positions \"<lon> <lat>\", one a line, on standard "
         "input)\n" +
         "   or: " + program +
         " --csv <filename> [<points.csv>|-] [--lon-column <name>] "
         "[--lat-column <name>] [--delimiter <char>|tab]\n" +
         "   or: " + program + " --help | --version\n";
}

TEST_F(LandCoverLookupTest, WrongArgumentCountPrintsOnlyTheUsage) {
  // The file does not exist: opening it would print a message on stdout.
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"missing.bin", "0"},
      {"missing.bin", "0", "0", "0"},
      {"--help", "--version"},
  };
  for (const std::vector<std::string>& args : kCases) {
    const ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, kLookupFailure) << args.size() << " arguments";
    EXPECT_EQ(result.out, "") << args.size() << " arguments";
    EXPECT_EQ(result.err, usage(TERRAIN_LANDCOVER_LOOKUP))
        << args.size() << " arguments";
  }
}

TEST_F(LandCoverLookupTest, CoordinatesThatAreNotFiniteNumbersAreRejected) {
  struct Case {
    const char* longitude;
    const char* latitude;
    const char* message;
  };
  constexpr Case kCases[] = {
      {"abc", "0", "Invalid longitude: \"abc\""},
      {"", "0", "Invalid longitude: \"\""},
      {" ", "0", "Invalid longitude: \" \""},
      {"12x", "0", "Invalid longitude: \"12x\""},
      {"12 x", "0", "Invalid longitude: \"12 x\""},
      {"nan", "0", "Invalid longitude: \"nan\""},
      {"-inf", "0", "Invalid longitude: \"-inf\""},
      {"1e999", "0", "Invalid longitude: \"1e999\""},
      {"0", "abc", "Invalid latitude: \"abc\""},
      {"0", "", "Invalid latitude: \"\""},
      {"0", "45N", "Invalid latitude: \"45N\""},
      {"0", "NAN", "Invalid latitude: \"NAN\""},
      {"0", "inf", "Invalid latitude: \"inf\""},
      {"0", "-1e999", "Invalid latitude: \"-1e999\""},
      // C1 controls, in UTF-8 and raw, are shown escaped, never sent.
      {"1\xc2\x9b"
       "2J",
       "0", "Invalid longitude: \"$'1\\xc2\\x9b'$'2J'\""},
      {"0", "4\x9b", "Invalid latitude: \"$'4\\x9b'\""},
      // The longitude is judged first.
      {"x", "y", "Invalid longitude: \"x\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.longitude << "\" \"" << c.latitude << "\"");
    // The file does not exist: opening it would print a message on stdout.
    const ProgramResult result = run({"missing.bin", c.longitude, c.latitude});
    EXPECT_EQ(result.exitStatus, kLookupFailure);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              std::string(c.message) + " is not a finite number of degrees\n");
  }
}

// Leaves a socket file at `path`, with nothing listening on it, or returns
// a failure saying why it cannot.
testing::AssertionResult makeSocketFile(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) {
    return testing::AssertionFailure() << path << " is too long for a socket";
  }
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const posix::Descriptor endpoint(::socket(AF_UNIX, SOCK_STREAM, 0));
  if (!endpoint.valid()) {
    return testing::AssertionFailure() << "socket: " << std::strerror(errno);
  }
  if (::bind(endpoint.get(), reinterpret_cast<const sockaddr*>(&address),
             sizeof address) != 0) {
    return testing::AssertionFailure() << "bind: " << std::strerror(errno);
  }
  return testing::AssertionSuccess();
}

TEST_F(LandCoverLookupTest, ARasterThatCannotBeOpenedEndsTheRun) {
  struct Case {
    const char* name;
    const char* file;
    const char* reason;
  };
  constexpr Case kCases[] = {
      {"missing file", "missing.bin", "No such file or directory"},
      {"directory", "rasters", "Is a directory"},
      // Neither may make the lookup wait for a writer or a peer.
      {"FIFO without a writer", "raster.fifo", "Not a regular file"},
      {"socket", "raster.sock", "No such device or address"},
      {"device", "/dev/null", "Not a regular file"},
  };
  fs::create_directory(dir() / "rasters");
  ASSERT_EQ(::mkfifo((dir() / "raster.fifo").c_str(), S_IRUSR | S_IWUSR), 0);
  ASSERT_TRUE(makeSocketFile(dir() / "raster.sock"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every form is fed standard input, so that it runs under a deadline.
    // The one-position form says so on standard output after the echo
    // lines, and why on standard error.
    const ProgramResult one = run({c.file, "-122.5", "37.75"}, "");
    EXPECT_EQ(
        splitLines(one.out),
        std::vector<std::string>({std::string("File: ") + c.file,
                                  "Longitude: -122.5", "Latitude: 37.75",
                                  std::string("Failed to open ") + c.file}));
    EXPECT_EQ(one.err, std::string(c.file) + ": " + c.reason + "\n");
    EXPECT_EQ(one.exitStatus, kLookupFailure);

    // The batch and CSV forms keep standard output for answers alone.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.file},
          std::vector<std::string>{"--csv", c.file}}) {
      SCOPED_TRACE(args.front());
      const ProgramResult many = run(args, "lon,lat\n-122.5,37.75\n");
      EXPECT_EQ(many.out, "");
      EXPECT_EQ(many.err, std::string("landcover_lookup: cannot open the "
                                      "raster ") +
                              c.file + ": " + c.reason + "\n");
      EXPECT_EQ(many.exitStatus, kLookupFailure);
    }
  }
}

TEST_F(LandCoverLookupTest, BatchAnswersEachPositionLine) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> out;
    const char* err = "";
  };
  const Case kCases[] = {
      {"blank", "-122.5 37.75\n", {kBayAnswer}},
      {"tab", "-122.5\t37.75\n", {kBayAnswer}},
      {"blanks and tabs", "-122.5 \t  37.75\n", {kBayAnswer}},
      {"comma", "-122.5,37.75\n", {kBayAnswer}},
      {"comma and blank", "-122.5, 37.75\n", {kBayAnswer}},
      {"comma between blanks", "-122.5 , 37.75\n", {kBayAnswer}},
      {"comma between tabs", "-122.5\t,\t37.75\n", {kBayAnswer}},
      {"blanks around the line", "  \t-122.5 37.75 \t\n", {kBayAnswer}},
      {"CR LF", "-122.5 37.75\r\n", {kBayAnswer}},
      {"no line end", "-122.5 37.75", {kBayAnswer}},
      {"CR and no LF", "-122.5 37.75\r", {kBayAnswer}},
      // Read as part of the numbers, but never given back: a CR in an answer
      // would break its line.
      {"more CRs, form feed, vertical tab",
       "\f-122.5\v 37.75\r\r\n",
       {kBayAnswer}},
      {"blank lines", "\n  \n\t\r\n-122.5 37.75\n\n\r\n", {kBayAnswer}},
      {"empty input", "", {}},
      // The texts are given back as written, the numbers read as in the
      // one-position form.
      {"exponent",
       "-1.22499e2,+37.749\n",
       {"-1.22499e2\t+37.749\t16\tWater Bodies"}},
      {"trailing zeros",
       "-122.50000 37.7500\n",
       {"-122.50000\t37.7500\t16\tWater Bodies"}},
      {"corner of the file", "-180 90\n", {"-180\t90\t24\tSnow or Ice"}},
      {"last byte", "179.999 -89.999\n", {"179.999\t-89.999\t200\tUnknown"}},
      {"cell edge", "-122.4 37.8\n", {"-122.4\t37.8\t17\tHerbaceous Wetland"}},
      {"crossing", "0,0\n", {"0\t0\t1\tUrban and Built-Up Land"}},
      {"off the grid",
       "200 0\n0 -90.5\n-180.001,0\n",
       {"200\t0\t-1\tUnknown", "0\t-90.5\t-1\tUnknown",
        "-180.001\t0\t-1\tUnknown"},
       "line 1: warning: longitude 200 is off the globe (-180 to 180)\n"
       "line 2: warning: latitude -90.5 is off the globe (-90 to 90): "
       "longitude and latitude swapped?\n"
       "line 3: warning: longitude -180.001 is off the globe (-180 to 180)\n"
       "landcover_lookup: 3 positions off the globe, answered -1 (Unknown)\n"},
      {"several",
       "-122.5 37.75\r\n0 0\n\n-180, 90",
       {kBayAnswer, "0\t0\t1\tUrban and Built-Up Land",
        "-180\t90\t24\tSnow or Ice"}},
      {"a line of the longest length",
       "-122.5 37.75" + std::string(1012, ' ') + "\r\n",
       {kBayAnswer}},
  };
  ASSERT_TRUE(makeWorld());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run({"world.bin"}, c.input);
    EXPECT_EQ(splitLines(result.out), c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(LandCoverLookupTest, BatchReportsEachLineThatIsNoPositionAndGoesOn) {
  struct Case {
    std::string line;
    std::string message;  // after "line <n>: "
  };
  const std::string kLongest = "-122.5 37.75" + std::string(1012, ' ');
  const Case kCases[] = {
      {"abc 5", "the longitude is not a finite number of degrees: abc 5"},
      {"5 abc", "the latitude is not a finite number of degrees: 5 abc"},
      {"45N, 122W",
       "the longitude is not a finite number of degrees: 45N, 122W"},
      {"nan 0", "the longitude is not a finite number of degrees: nan 0"},
      {"0 -inf", "the latitude is not a finite number of degrees: 0 -inf"},
      {"1e999 0", "the longitude is not a finite number of degrees: 1e999 0"},
      // Shown, never written raw.
      {std::string("1\0 2", 4),
       "the longitude is not a finite number of degrees: $'1\\x00 2'"},
      {"5", "not a longitude and a latitude: 5"},
      {"1 2 3", "not a longitude and a latitude: 1 2 3"},
      {"5,,6", "not a longitude and a latitude: 5,,6"},
      {",5 6", "not a longitude and a latitude: ,5 6"},
      {"5,6,", "not a longitude and a latitude: 5,6,"},
      {"5 , , 6", "not a longitude and a latitude: 5 , , 6"},
      {"lon,lat", "the longitude is not a finite number of degrees: lon,lat"},
      // One byte more than the longest line; a long line shows only its
      // start, and whatever its length the next line is read.
      {kLongest + "x", "too long to be a position: -122.5 37.75" +
                           std::string(52, ' ') + "..."},
      {std::string(std::size_t{1} << 20, '7'),
       "too long to be a position: " + std::string(64, '7') + "..."},
  };
  ASSERT_TRUE(makeWorld());
  std::string input;
  std::string expectedErr;
  std::vector<std::string> expectedOut;
  int number = 0;
  for (const Case& c : kCases) {
    // Each line that is no position is followed by one that is.
    input.append(c.line).append("\n-122.5 37.75\n");
    expectedErr.append("line ").append(std::to_string(++number)).append(": ");
    expectedErr.append(c.message).append("\n");
    ++number;
    expectedOut.push_back(kBayAnswer);
  }
  // The run ends by counting them.
  expectedErr.append("landcover_lookup: ")
      .append(std::to_string(std::size(kCases)))
      .append(" lines not answered\n");
  const ProgramResult result = run({"world.bin"}, input);
  EXPECT_EQ(splitLines(result.out), expectedOut);
  const std::vector<std::string> errLines = splitLines(result.err);
  const std::vector<std::string> expectedErrLines = splitLines(expectedErr);
  ASSERT_EQ(errLines.size(), expectedErrLines.size()) << result.err;
  for (std::size_t i = 0; i < errLines.size(); ++i) {
    EXPECT_EQ(errLines[i], expectedErrLines[i]) << "case " << i;
  }
  EXPECT_EQ(result.exitStatus, kLookupFailure);
}

// The warning of the one-position form, and the refusal of the batch and
// CSV forms, for the raster r.bin of `bytes` bytes.
std::string sizeWarning(const std::string& bytes) {
  return "landcover_lookup: warning: r.bin is " + bytes +
         " bytes, not the 933,120,000 of a 43200 \xc3\x97 21600 raster\n";
}
std::string sizeRefusal(const std::string& bytes) {
  return "landcover_lookup: r.bin is " + bytes +
         " bytes, not the 933,120,000 of a 43200 \xc3\x97 21600 raster: make "
         "the raster as man landcover_lookup shows in its EXAMPLES\n";
}

TEST_F(LandCoverLookupTest, ARasterNotOfTheGridsSizeIsRefusedForManyPositions) {
  struct Case {
    const char* name;
    std::uintmax_t bytes;
  };
  constexpr std::uintmax_t kSlipColumns = 43217;  // `gdalwarp -tr 0.00833`
  constexpr std::uintmax_t kSlipRows = 21609;
  constexpr Case kCases[] = {
      {"empty", 0},
      {"its first ten rows", std::uintmax_t{10} * LandCover::kColumns},
      {"a byte more", kRasterBytes + 1},
      {"warped at a resolution a little off", kSlipColumns * kSlipRows},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(makeRaster("r.bin", c.bytes,
                           c.bytes == 0 ? std::vector<FileByte>{}
                                        : std::vector<FileByte>{{0, 24}}));
    const std::string bytes = std::to_string(c.bytes);
    // The position lies in the first byte, which every file but the empty
    // one holds: the refusal comes before any answer.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"r.bin"},
          std::vector<std::string>{"--csv", "r.bin"}}) {
      SCOPED_TRACE(args.front());
      const ProgramResult many = run(args, "lon,lat\n-180 90\n-180,90\n");
      EXPECT_EQ(many.out, "");
      EXPECT_EQ(many.err, sizeRefusal(bytes));
      EXPECT_EQ(many.exitStatus, kLookupFailure);
    }
    // The one-position form warns and reads the file as the grid, within
    // its length.
    const ProgramResult one = run({"r.bin", "-180", "90"});
    EXPECT_EQ(one.err, sizeWarning(bytes) +
                           (c.bytes == 0 ? "Died with exception: Failed to "
                                           "read character\n"
                                         : ""));
    EXPECT_EQ(splitLines(one.out).back(),
              c.bytes == 0 ? "Latitude: 90" : "Value is 24 \"Snow or Ice\"");
  }

  // Refused before reading a line: with its input still open, the program
  // ends without waiting for it.
  ASSERT_TRUE(makeRaster("r.bin", 1, {}));
  ChildProcess child(argv({"r.bin"}), dir(), pipes());
  EXPECT_EQ(child.readLine(), std::nullopt);
  const ProgramResult result = child.finish();
  EXPECT_EQ(result.err, sizeRefusal("1"));
  EXPECT_EQ(result.exitStatus, kLookupFailure);
}

TEST_F(LandCoverLookupTest, AFileOfAnotherFormatIsNamedWithTheWayToTheRaster) {
  using namespace std::string_literals;
  const std::string kWarp =
      " not the raw 43200 \xc3\x97 21600 grid: warp it onto the grid with "
      "gdalwarp, as man landcover_lookup shows: gdalwarp -t_srs EPSG:4326 -te "
      "-180 "
      "-90 180 90 -ts 43200 21600 -ot Byte -r near -dstnodata 0 -of ENVI ";
  struct Case {
    const char* file;
    std::string content;
    std::string message;  // after "landcover_lookup: "
  };
  const Case kCases[] = {
      {"le.tif", "II*\0\x08\0\0\0\x0b\0"s,
       "le.tif is a GeoTIFF," + kWarp + "le.tif landcover.bin"},
      {"my map.tif", "MM\0*\0\0\0\x08\0\x0b"s,
       "my map.tif is a GeoTIFF," + kWarp + "'my map.tif' landcover.bin"},
      {"le.big.tif", "II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0"s,
       "le.big.tif is a GeoTIFF (BigTIFF)," + kWarp +
           "le.big.tif landcover.bin"},
      {"be.big.tif", "MM\0+\0\x08\0\0\0\0\0\0\0\0\0\x10"s,
       "be.big.tif is a GeoTIFF (BigTIFF)," + kWarp +
           "be.big.tif landcover.bin"},
      // The description the tools install, copied into a folder of its own,
      // names the raster beside it.
      {"maps/world.vrt", readFile(TERRAIN_LANDCOVER_VRT),
       "maps/world.vrt is a GDAL VRT, which describes the raster "
       "maps/landcover.bin: give that file instead"},
      {"maps/absolute.vrt",
       "<VRTDataset><VRTRasterBand><SourceFilename relativeToVRT=\"0\">"
       "/srv/land&amp;cover.bin</SourceFilename>",
       "maps/absolute.vrt is a GDAL VRT, which describes the raster "
       "/srv/land&cover.bin: give that file instead"},
      {"world.hdr", "ENVI\ndescription = {\nworld.bin}\nsamples = 43200\n",
       "world.hdr is an ENVI header, which describes the raster world.bin: "
       "give that file instead"},
      {"world.bin.gz", "\x1f\x8b\x08\0\0\0\0\0"s,
       "world.bin.gz is gzip-compressed: unpack it first (gunzip -k "
       "world.bin.gz) and give the unpacked file"},
      {"world.zip", "PK\x03\x04\x14\0\0\0"s,
       "world.zip is a zip archive: unpack the raster from it first (unzip "
       "world.zip) and give the raster"},
  };
  ASSERT_TRUE(makeWorld());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    testing_support::writeFile(dir() / c.file, c.content);
    const std::string named = "landcover_lookup: " + c.message + "\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.file},
          std::vector<std::string>{"--csv", c.file}}) {
      SCOPED_TRACE(args.front());
      const ProgramResult many = run(args, "lon,lat\n0,0\n");
      EXPECT_EQ(many.out, "");
      EXPECT_EQ(many.err, named);
      EXPECT_EQ(many.exitStatus, kLookupFailure);
    }
    // The one-position form reads it as the grid, as ever, after one more
    // line.
    const ProgramResult one = run({c.file, "0", "0"});
    EXPECT_EQ(splitLines(one.out),
              std::vector<std::string>({std::string("File: ") + c.file,
                                        "Longitude: 0", "Latitude: 0"}));
    EXPECT_EQ(one.err, "landcover_lookup: warning: " + std::string(c.file) +
                           " is " + std::to_string(c.content.size()) +
                           " bytes, not the 933,120,000 of a 43200 \xc3\x97 "
                           "21600 raster\n" +
                           named +
                           "Died with exception: Failed to read character\n");
    EXPECT_EQ(one.exitStatus, kLookupFailure);
  }
}

TEST_F(LandCoverLookupTest, BatchAnswersEachLineBeforeWaitingForTheNext) {
  ASSERT_TRUE(makeWorld());
  ChildProcess child(argv({"world.bin"}), dir(), pipes());
  // Standard input stays open: each answer must come while the program
  // waits for more.
  ASSERT_TRUE(child.write("-122.5 37.75\n"));
  EXPECT_EQ(child.readLine(), std::optional<std::string>(kBayAnswer));
  ASSERT_TRUE(child.write("0,0\r\n"));
  EXPECT_EQ(child.readLine(),
            std::optional<std::string>("0\t0\t1\tUrban and Built-Up Land"));
  ASSERT_TRUE(child.write("abc\n"));
  const ProgramResult result = child.finish();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.err,
            "line 3: not a longitude and a latitude: abc\n"
            "landcover_lookup: 1 line not answered\n");
  EXPECT_EQ(result.exitStatus, kLookupFailure);
}

// Another program rewrites the raster, then cuts it short, while a script
// holds the batch or CSV form open as a co-process: each answer reads the
// file as it is at that moment, and a cell the file no longer holds ends the
// run with the positioned read's own failure, after every answer before it,
// never with a signal. The crossing lies inside the page in which the cut
// file ends, which the system shows as zeros; the last cell lies pages
// beyond it, where a load from a mapping faults.
TEST_F(LandCoverLookupTest, ARasterChangedDuringARunIsReadAsItIsThen) {
  static_assert(kCrossingOffset % 4096 != 0, "the cut ends inside a page");
  struct Form {
    const char* name;
    std::vector<std::string> args;
    std::string header;  // written first, and its answer
    std::string headerAnswer;
    char separator;
  };
  const Form kForms[] = {
      {"batch", {"world.bin"}, "", "", '\t'},
      {"CSV",
       {"--csv", "world.bin"},
       "lon,lat\n",
       "lon,lat,landcover_code,landcover_name",
       ','},
  };
  struct Asked {
    const char* name;
    const char* longitude;
    const char* latitude;
    // The signal state the program starts with: a fault must still be
    // caught, whatever it inherits.
    std::vector<int> blocked;
    std::vector<int> ignored;
  };
  const Asked kPastTheCut[] = {
      {"in the page the file ends in", "0", "0", {}, {}},
      {"pages past the end", "179.999", "-89.999", {}, {}},
      {"pages past the end, SIGBUS blocked",
       "179.999",
       "-89.999",
       {SIGBUS},
       {}},
      {"pages past the end, SIGBUS ignored",
       "179.999",
       "-89.999",
       {},
       {SIGBUS}},
  };
  const auto writeBayCell = [this](unsigned char code) {
    std::fstream out(dir() / "world.bin",
                     std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(kBayOffset));
    out.put(static_cast<char>(code));
    return static_cast<bool>(out.flush());
  };
  for (const Form& form : kForms) {
    for (const Asked& asked : kPastTheCut) {
      SCOPED_TRACE(std::string(form.name) + ", " + asked.name);
      ASSERT_TRUE(makeWorld());
      const auto position = [&form](const char* lon, const char* lat) {
        return std::string(lon) + form.separator + lat + "\n";
      };
      // The lines answered so far: all of the output, at the end.
      std::string answered =
          form.headerAnswer.empty() ? "" : form.headerAnswer + "\n";
      const auto answer = [&form, &answered](const char* code,
                                             const char* name) {
        const std::string line = std::string("-122.5") + form.separator +
                                 "37.75" + form.separator + code +
                                 form.separator + name;
        answered += line + "\n";
        return std::optional<std::string>(line);
      };
      LaunchOptions options = pipes();
      options.blockedSignals = asked.blocked;
      options.ignoredSignals = asked.ignored;
      ChildProcess child(argv(form.args), dir(), options);
      if (!form.header.empty()) {
        ASSERT_TRUE(child.write(form.header));
        EXPECT_EQ(child.readLine(), std::optional(form.headerAnswer));
      }
      ASSERT_TRUE(child.write(position("-122.5", "37.75")));
      EXPECT_EQ(child.readLine(), answer("16", "Water Bodies"));

      ASSERT_TRUE(writeBayCell(7));
      ASSERT_TRUE(child.write(position("-122.5", "37.75")));
      EXPECT_EQ(child.readLine(), answer("7", "Grassland"));

      fs::resize_file(dir() / "world.bin", kCrossingOffset);
      ASSERT_TRUE(child.write(position("-122.5", "37.75")));
      EXPECT_EQ(child.readLine(), answer("7", "Grassland"));
      ASSERT_TRUE(child.write(position(asked.longitude, asked.latitude)));
      EXPECT_EQ(child.readLine(), std::nullopt);

      const ProgramResult result = child.finish();
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.out, answered);
      EXPECT_EQ(result.err, "Died with exception: Failed to read character\n");
      EXPECT_EQ(result.exitStatus, kLookupFailure);
      reset();
    }
  }
}

TEST_F(LandCoverLookupTest, OutputThatCannotBeWrittenFailsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* input;
  };
  const Case kForms[] = {
      {"one position", {"world.bin", "-122.5", "37.75"}, ""},
      {"batch", {"world.bin"}, "-122.5 37.75\n0 0\n"},
      {"help", {"--help"}, ""},
      {"version", {"--version"}, ""},
  };
  ASSERT_TRUE(makeWorld());
  for (const Case& form : kForms) {
    for (const testing_support::LostOutput& sink :
         testing_support::kLostOutputs) {
      SCOPED_TRACE(testing::Message() << form.name << ", " << sink.name);
      const LaunchOptions options = sink.applyTo(pipes());
      ChildProcess process(argv(form.args), dir(), options);
      process.write(form.input);
      const ProgramResult result = process.finish();
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitStatus, sink.exitStatus(kLookupFailure));
      EXPECT_EQ(result.err, sink.reason != nullptr
                                ? std::string(kCannotWrite) + sink.reason + "\n"
                                : "");
    }
  }
}

TEST_F(LandCoverLookupTest, BatchWithStandardInputClosedReadsNoRaster) {
  // Opened while standard input is closed, a raster that took its number
  // would be read as the positions.
  const std::string kPosition = "-122.5 37.75\n";
  std::vector<FileByte> cells;
  for (std::size_t i = 0; i < kPosition.size(); ++i) {
    cells.push_back({i, static_cast<unsigned char>(kPosition[i])});
  }
  ASSERT_TRUE(makeRaster("world.bin", kRasterBytes, cells));
  LaunchOptions options = pipes();
  options.in = LaunchOptions::Input::kClosed;
  const ProgramResult result = runWith({"world.bin"}, options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "landcover_lookup: cannot read standard input: Bad file "
            "descriptor\n");
  EXPECT_EQ(result.exitStatus, kLookupFailure);
}

// Returns the code and the name of a result line `Value is <code> "<name>"`,
// tab-separated as the batch form prints them.
std::string codeAndName(const std::string& resultLine) {
  const std::string prefix = "Value is ";
  if (resultLine.rfind(prefix, 0) != 0) return "not a result: " + resultLine;
  std::string rest = resultLine.substr(prefix.size());
  const std::size_t space = rest.find(" \"");
  if (space == std::string::npos || rest.back() != '"') return resultLine;
  rest.pop_back();
  return rest.replace(space, 2, "\t");
}

TEST_F(LandCoverLookupTest, TheTwoFormsReadTheSameCells) {
  constexpr int kPositions = 300;
  constexpr int kMostDecimals = 9;
  // One position in so many is also looked up by a process of its own.
  constexpr std::size_t kOneFormEvery = 30;
  constexpr std::uint32_t kSeed = 20261221;
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> decimals(0, kMostDecimals);
  std::uniform_real_distribution<double> longitude(LandCover::kWestEdge,
                                                   LandCover::kEastEdge);
  std::uniform_real_distribution<double> latitude(LandCover::kSouthEdge,
                                                  LandCover::kNorthEdge);
  std::vector<std::pair<std::string, std::string>> positions;
  std::vector<FileByte> cells;
  for (int i = 0; i < kPositions; ++i) {
    const int places = decimals(random);
    char lon[32];
    char lat[32];
    static_cast<void>(
        std::snprintf(lon, sizeof lon, "%.*f", places, longitude(random)));
    static_cast<void>(
        std::snprintf(lat, sizeof lat, "%.*f", places, latitude(random)));
    positions.emplace_back(lon, lat);
    // A code of its own in the position's cell and in each neighbour, so
    // that a form reading a neighbour shows.
    const auto column = static_cast<std::int64_t>(
        (std::strtod(lon, nullptr) - LandCover::kWestEdge) *
        LandCover::kCellsPerDegree);
    const auto row = static_cast<std::int64_t>(
        (LandCover::kNorthEdge - std::strtod(lat, nullptr)) *
        LandCover::kCellsPerDegree);
    for (std::int64_t r = row - 1; r <= row + 1; ++r) {
      for (std::int64_t c = column - 1; c <= column + 1; ++c) {
        if (r < 0 || r >= LandCover::kRows || c < 0 ||
            c >= LandCover::kColumns) {
          continue;
        }
        const std::uintmax_t offset = cellOffset(
            static_cast<std::uintmax_t>(c), static_cast<std::uintmax_t>(r));
        cells.push_back({offset, static_cast<unsigned char>(1 + offset % 255)});
      }
    }
  }
  ASSERT_TRUE(makeRaster("varied.bin", kRasterBytes, cells));
  std::string input;
  for (const auto& [lon, lat] : positions) {
    input.append(lon).append(" ").append(lat).append("\n");
  }
  const ProgramResult batch = run({"varied.bin"}, input);
  ASSERT_EQ(batch.exitStatus, 0) << batch.err;
  const std::vector<std::string> answers = splitLines(batch.out);
  ASSERT_EQ(answers.size(), positions.size());
  // The one-position form reads the C library's conversion of its
  // arguments with LandCover; so does this process, for every position, and
  // a few processes of that form show that it answers as this one does.
  LandCover raster((dir() / "varied.bin").string());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const auto& [lon, lat] = positions[i];
    const std::int32_t value = raster.valueAt(
        std::strtod(lon.c_str(), nullptr), std::strtod(lat.c_str(), nullptr));
    const std::string codeAndLegend = std::to_string(value) + "\t" +
                                      std::string(LandCover::legendName(value));
    EXPECT_EQ(answers[i], std::string(lon).append("\t").append(lat).append(
                              "\t" + codeAndLegend))
        << "position " << lon << " " << lat;
    if (i % kOneFormEvery != 0) continue;
    const ProgramResult one = run({"varied.bin", lon, lat});
    const std::vector<std::string> lines = splitLines(one.out);
    ASSERT_EQ(lines.size(), 4U) << one.out << one.err;
    EXPECT_EQ(codeAndName(lines[3]), codeAndLegend)
        << "position " << lon << " " << lat << ", one-position form";
  }
}

TEST_F(LandCoverLookupTest, HelpAndVersionAreTheOnlyArgument) {
  ASSERT_TRUE(makeWorld());
  const std::string program = TERRAIN_LANDCOVER_LOOKUP;
  const ProgramResult help = run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind(usage(program) + "\n", 0), 0U) << help.out;
  for (const char* topic : {"File: <filename>", "<lon>\t<lat>\t<code>\t<name>",
                            "line <n>: <reason>: <text>", "Exit status:"}) {
    EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
  }

  const ProgramResult version = run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, "landcover_lookup " + std::string(kVersion) + "\n");

  // A raster really named so is still reachable.
  ASSERT_TRUE(makeRaster("--help", kRasterBytes, worldCells()));
  const ProgramResult batch = run({"./--help"}, "-122.5 37.75\n");
  EXPECT_EQ(batch.out, std::string(kBayAnswer) + "\n");
  EXPECT_EQ(batch.exitStatus, 0);
  const ProgramResult one = run({"--help", "-122.5", "37.75"});
  EXPECT_EQ(splitLines(one.out).back(), "Value is 16 \"Water Bodies\"");
  EXPECT_EQ(one.exitStatus, 0);
}

}  // namespace
}  // namespace terrain
