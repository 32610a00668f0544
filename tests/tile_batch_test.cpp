// Drives the real tile_batch program in temporary directories, with small
// shell scripts standing in for the tile builder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/program_run.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::splitLines;
using testing_support::writeFile;

constexpr int kFailureStatus = 255;
constexpr std::size_t kBucketsInSweep = 67994;
constexpr std::size_t kRowsInSweep = 170;

// The first bucket of every sweep, and the last.
constexpr const char* kFirstTile = "DEM-3/w160n60/w153n68/452528";
constexpr const char* kFirstTrace = "Bucket = -153:0, 68:6";
constexpr const char* kLastTile = "DEM-3/e000n80/e000n89/2960632";
constexpr const char* kLastTrace = "Bucket = 0:0, 89:7";

constexpr const char* kSuccess = "[Finished successfully]";
constexpr const char* kBuildFailed = "error building last tile";

const fs::perms kExecutable = fs::perms::owner_all;

// One run directory: the builder as ./construct, a work tree and an output
// directory beside it, as a user's terrain build lays them out.
class TileBatchTest : public testing_support::ProgramTest {
 protected:
  TileBatchTest() : ProgramTest(TERRAIN_TILE_BATCH) {}

  void useBuilder(const std::string& fixture) {
    fs::copy_file(fs::path(TERRAIN_BUILDER_FIXTURES) / fixture,
                  dir() / "construct");
    fs::permissions(dir() / "construct", kExecutable);
  }

  // Makes an (empty) elevation file for `tile` under the work base, which
  // is a plain prefix of the file's path.
  void addElevation(const std::string& tile, const std::string& suffix,
                    const std::string& workBase = "work/") {
    writeFile(dir() / (workBase + tile + suffix), "");
  }

  ProgramResult runDefault() const { return run({"work/", "out/"}); }
};

// Returns the lines of `out` that are not bucket trace lines.
std::vector<std::string> buildLines(const std::string& out) {
  const std::vector<std::string> all = splitLines(out);
  std::vector<std::string> lines;
  std::copy_if(
      all.begin(), all.end(), std::back_inserter(lines),
      [](const std::string& line) { return line.rfind("Bucket = ", 0) != 0; });
  return lines;
}

std::size_t traceCount(const std::string& out) {
  const std::vector<std::string> lines = splitLines(out);
  return lines.size() - buildLines(out).size();
}

TEST_F(TileBatchTest, FullSweepOverAnEmptyWorkTreeTracesEveryBucket) {
  const ProgramResult result = runDefault();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = splitLines(result.out);
  ASSERT_EQ(lines.size(), kBucketsInSweep);
  EXPECT_EQ(buildLines(result.out), std::vector<std::string>{});
  EXPECT_EQ(lines[0], kFirstTrace);
  EXPECT_EQ(lines[1], "Bucket = -153:1, 68:6");
  EXPECT_EQ(lines[2], "Bucket = -152:0, 68:6");
  // The first row runs 666 buckets of 0.5 degrees from -152.9 to the east
  // limit; the second starts at the western limit, not at the first row's
  // start.
  constexpr std::size_t kFirstRowBuckets = 666;
  EXPECT_EQ(lines[kFirstRowBuckets], "Bucket = -180:0, 68:7");
  EXPECT_EQ(lines.back(), kLastTrace);
  EXPECT_EQ(result.out.back(), '\n');

  std::set<std::string> rows;
  for (const std::string& line : lines)
    rows.insert(line.substr(line.find(", ")));
  EXPECT_EQ(rows.size(), kRowsInSweep);
  EXPECT_FALSE(fs::exists(dir() / "result"));
}

TEST_F(TileBatchTest, TooFewArgumentsPrintUsageAndVisitNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"work/"}}) {
    const ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, kFailureStatus) << args.size() << " arguments";
    EXPECT_EQ(result.out, std::string("Usage: ") + TERRAIN_TILE_BATCH +
                              " <work_base> <output_base>\n");
  }
}

TEST_F(TileBatchTest, PresentTilesAreBuiltAsArrayOrCompressedOnly) {
  useBuilder("succeed.sh");
  addElevation(kFirstTile, ".arr.gz");
  addElevation(kLastTile, ".arr");
  addElevation(kLastTile, ".arr.gz");
  const ProgramResult result = run({"work/", "out/", "ignored", "extra"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(traceCount(result.out), kBucketsInSweep);
  const std::vector<std::string> expected = {
      "./construct work/ out/ 452528 > result 2>&1",
      "building tile 452528",
      kSuccess,
      "./construct work/ out/ 2960632 > result 2>&1",
      "building tile 2960632",
      kSuccess,
  };
  EXPECT_EQ(buildLines(result.out), expected);
  EXPECT_EQ(readFile(dir() / "builder-args"),
            "work/\nout/\n452528\nwork/\nout/\n2960632\n");
  // Each build follows its own bucket's trace line.
  const std::vector<std::string> lines = splitLines(result.out);
  EXPECT_EQ(lines[0], kFirstTrace);
  EXPECT_EQ(lines[lines.size() - 4], kLastTrace);
  // The report stays in place after the run.
  EXPECT_NE(readFile(dir() / "result").find(kSuccess), std::string::npos);
}

TEST_F(TileBatchTest, WorkBaseIsJoinedWithoutAddingASeparator) {
  useBuilder("succeed.sh");
  // Found only if a separator were added after the work base.
  addElevation(kLastTile, ".arr", "work/");
  addElevation(kFirstTile, ".arr", "work");
  const ProgramResult result = run({"work", "out"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(
      buildLines(result.out),
      (std::vector<std::string>{"./construct work out 452528 > result 2>&1",
                                "building tile 452528", kSuccess}));
}

struct ReportCase {
  const char* name;
  const char* builder;
  bool succeeds;
  std::vector<std::string> echoed;  // what follows the command line
};

TEST_F(TileBatchTest, ReportDecidesTheBuildLineByLine) {
  const std::string longLine = std::string(299, '0') + "7";
  const ReportCase kCases[] = {
      {"failing builder, both streams",
       "fail.sh",
       false,
       {"building tile 452528", "no elevation data for 452528"}},
      {"empty report", "silent.sh", false, {}},
      {"line over 255 characters", "long_line.sh", true, {longLine, kSuccess}},
      {"success line without line end",
       "no_line_end.sh",
       true,
       {"building", kSuccess}},
      {"CR LF line ends", "crlf.sh", true, {"building", kSuccess}},
      {"success line, then a failing exit status",
       "success_then_exit_1.sh",
       true,
       {kSuccess}},
      {"script without an interpreter line",
       "no_interpreter_line.sh",
       true,
       {"built 452528 as ./construct", kSuccess}},
      {"near misses of the success line",
       "near_miss.sh",
       false,
       {" [Finished successfully]", "[finished successfully]",
        "[Finished successfully] ", "[Finished successfully]x"}},
  };
  for (const ReportCase& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir() / "construct");
    useBuilder(c.builder);
    addElevation(kFirstTile, ".arr");
    const ProgramResult result = runDefault();
    std::vector<std::string> expected = {
        "./construct work/ out/ 452528 > result 2>&1"};
    expected.insert(expected.end(), c.echoed.begin(), c.echoed.end());
    if (!c.succeeds) expected.push_back(kBuildFailed);
    EXPECT_EQ(buildLines(result.out), expected);
    if (c.succeeds) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(traceCount(result.out), kBucketsInSweep);
    } else {
      // The run stops right after the failed tile: one trace line only.
      EXPECT_EQ(result.exitStatus, kFailureStatus);
      EXPECT_EQ(splitLines(result.out)[0], kFirstTrace);
      EXPECT_EQ(traceCount(result.out), 1U);
    }
  }
}

TEST_F(TileBatchTest, ABuilderThatCannotStartFailsTheBuild) {
  struct Case {
    const char* name;
    bool present;  // a ./construct file exists, but cannot be executed
    const char* reason;
  };
  constexpr Case kCases[] = {
      {"missing", false, "No such file or directory"},
      {"not executable", true, "Permission denied"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir() / "construct");
    if (c.present) {
      writeFile(dir() / "construct",
                "#!/bin/sh\necho '[Finished successfully]'\n");
    }
    addElevation(kFirstTile, ".arr");
    // A success left by an earlier run must not count for this tile.
    writeFile(dir() / "result", std::string(kSuccess) + "\n");
    const ProgramResult result = runDefault();
    EXPECT_EQ(result.exitStatus, kFailureStatus);
    const std::string why =
        std::string("Cannot start builder ./construct: ") + c.reason;
    const std::vector<std::string> expected = {
        "./construct work/ out/ 452528 > result 2>&1", why, kBuildFailed};
    EXPECT_EQ(buildLines(result.out), expected);
    EXPECT_EQ(readFile(dir() / "result"), why + "\n");
  }
}

TEST_F(TileBatchTest, AStaleSuccessfulReportIsNeverReadAgain) {
  useBuilder("silent.sh");
  addElevation(kFirstTile, ".arr");
  writeFile(dir() / "result", std::string(kSuccess) + "\n");
  const ProgramResult result = runDefault();
  EXPECT_EQ(result.exitStatus, kFailureStatus);
  EXPECT_EQ(buildLines(result.out),
            (std::vector<std::string>{
                "./construct work/ out/ 452528 > result 2>&1", kBuildFailed}));
  EXPECT_EQ(readFile(dir() / "result"), "");
}

TEST_F(TileBatchTest, AReportThatCannotBeCreatedFailsTheBuild) {
  useBuilder("succeed.sh");
  addElevation(kFirstTile, ".arr");
  fs::create_directory(dir() / "result");
  const ProgramResult result = runDefault();
  EXPECT_EQ(result.exitStatus, kFailureStatus);
  EXPECT_EQ(buildLines(result.out),
            (std::vector<std::string>{
                "./construct work/ out/ 452528 > result 2>&1",
                "Cannot create report result: Is a directory", kBuildFailed}));
  EXPECT_FALSE(fs::exists(dir() / "builder-args"));
}

TEST_F(TileBatchTest, DirectoryNamesReachTheBuilderLiterally) {
  useBuilder("succeed.sh");
  // Each name would run `touch injected` if it ever passed through a shell.
  const std::string work = "my work; touch injected; 'q' $(touch injected)/";
  const std::string output = "out `touch injected` \"dq\" $HOME *";
  addElevation(kFirstTile, ".arr", work);
  const ProgramResult result = run({work, output});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(buildLines(result.out),
            (std::vector<std::string>{
                "./construct 'my work; touch injected; '\\''q'\\'' $(touch "
                "injected)/' 'out `touch injected` \"dq\" $HOME *' 452528 > "
                "result 2>&1",
                "building tile 452528", kSuccess}));
  EXPECT_EQ(readFile(dir() / "builder-args"),
            work + "\n" + output + "\n452528\n");
  EXPECT_FALSE(fs::exists(dir() / "injected"));
}

}  // namespace
}  // namespace terrain
