// Drives the real tile_batch program in temporary directories, with small
// shell scripts standing in for the tile builder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bucket/bucket.hpp"
#include "posix/descriptor.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/instance_name.hpp"
#include "tests/support/lost_output.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tests/tile_batch_fixture.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::buildLines;
using testing_support::ChildProcess;
using testing_support::kBuilderPatience;
using testing_support::LaunchOptions;
using testing_support::ProgramResult;
using testing_support::PseudoTerminal;
using testing_support::readFile;
using testing_support::resumeLine;
using testing_support::splitLines;
using testing_support::stoppedInFirstBuild;
using testing_support::TileBatchTest;
using testing_support::tilePath;
using testing_support::traceCount;
using testing_support::waitUntil;
using testing_support::withoutBuildEnds;
using testing_support::writeFile;

constexpr std::size_t kRowsInSweep = 170;

// The closing line on standard error of a run started at the polar row
// whose first tile failed, up to its reason.
constexpr const char* kPolarTileFailedSummary =
    "tile_batch: started at bucket 2960576, 1 bucket visited, 0 tiles built, "
    "tile 2960576 failed: ";

TEST_F(TileBatchTest, FullSweepOverAnEmptyWorkTreeTracesEveryBucket) {
  fs::create_directories(dir() / "work/DEM-3");
  const ProgramResult result = runDefault();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, kEmptySweepSummary);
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

TEST_F(TileBatchTest, UsageErrorsVisitNothing) {
  const std::string program = TERRAIN_TILE_BATCH;
  const std::string usage =
      "Usage: " + program + " <work_base> <output_base>\n   or: " + program +
      " --from <index> <work_base> <output_base>\n   or: " + program +
      " --keep-going [--from <index>] <work_base> <output_base>\n   or: " +
      program +
      " --list [--from <index>] <work_base> <output_base>\n   or: " + program +
      " [--keep-going] --tile <index> [--tile <index>]... <work_base> "
      "<output_base>\n";
  struct Case {
    std::vector<std::string> args;
    // The line before the usage on standard error; nullptr: the usage goes
    // to standard output alone, as for the plain sweep.
    const char* problem;
  };
  const Case kCases[] = {
      {{}, nullptr},
      {{"work/"}, nullptr},
      {{"--from"}, "tile_batch: --from needs an index after it\n"},
      {{"--from", "452528"}, ""},
      {{"--from", "452528", "work/"}, ""},
      {{"--list", "work/"}, ""},
      {{"--list", "--from", "452528", "work/"}, ""},
      {{"--tile", "452528", "work/"}, ""},
      {{"--", "work/"}, ""},
      {{"work/", "out/", "--tile"},
       "tile_batch: --tile needs an index after it\n"},
      {{"--list", "--tile", "452528", "work/", "out/"},
       "tile_batch: --list and --tile exclude each other\n"},
      // Mistyped options, wherever they stand, never become a work base.
      {{"--dry-run", "work/", "out/"},
       "tile_batch: unknown option --dry-run\n"},
      {{"work/", "out/", "--lsit"}, "tile_batch: unknown option --lsit\n"},
      {{"--list", "--form", "452528", "work/", "out/"},
       "tile_batch: unknown option --form\n"},
      {{"--list=yes", "work/", "out/"},
       "tile_batch: unknown option --list=yes\n"},
      // Options with one hyphen, or with the en dash that word processors
      // and chat tools make of two, are named with the fix.
      {{"-tile", "452528", "work/", "out/"},
       "tile_batch: unknown option -tile: did you mean --tile, with two plain "
       "hyphens?\n"},
      {{"work/", "out/", "\xe2\x80\x93keep-going"},
       "tile_batch: unknown option \xe2\x80\x93keep-going: did you mean "
       "--keep-going, with two plain hyphens?\n"},
  };
  addElevation(kFirstTile, ".arr");
  for (const Case& c : kCases) {
    std::string row = std::to_string(c.args.size()) + " arguments:";
    for (const std::string& arg : c.args) row += " " + arg;
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, kTileBatchFailure) << row;
    if (c.problem == nullptr) {
      EXPECT_EQ(result.out, usage) << row;
      EXPECT_EQ(result.err, "") << row;
    } else {
      EXPECT_EQ(result.out, "") << row;
      EXPECT_EQ(result.err, c.problem + usage) << row;
    }
  }
  EXPECT_FALSE(fs::exists(dir() / "result"));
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
  const char* ending = nullptr;     // how a failed build's builder ended
};

TEST_F(TileBatchTest, ReportDecidesTheBuildLineByLine) {
  const std::string longLine = std::string(299, '0') + "7";
  // The run starts at the tile's bucket, the first of the last eight: a
  // build that succeeds is followed by the other seven.
  const std::string tile = kPolarIndex;
  const ReportCase kCases[] = {
      {"failing builder, both streams",
       "fail.sh",
       false,
       {"building tile " + tile, "no elevation data for " + tile},
       "builder exited with status 1"},
      {"empty report", "silent.sh", false, {}, "builder exited with status 0"},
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
       {"built " + tile + " as ./construct", kSuccess}},
      {"success line written by a tee the builder did not wait for",
       "late_tee.sh",
       false,
       {},
       "builder exited with status 0; the success line came only after the "
       "builder had ended, from a process it left behind, which never speaks "
       "for a tile: a builder that tees its output must wait for its tee "
       "before it exits"},
      {"near misses of the success line",
       "near_miss.sh",
       false,
       {" [Finished successfully]", "[finished successfully]",
        "[Finished successfully] ", "[Finished successfully]x"},
       "builder exited with status 0"},
  };
  for (const ReportCase& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir() / "construct");
    useBuilder(c.builder);
    addElevation(tilePath(tile), ".arr");
    const ProgramResult result = run({"--from", tile, "work/", "out/"});
    std::vector<std::string> expected = {"./construct work/ out/ " + tile +
                                         " > result 2>&1"};
    expected.insert(expected.end(), c.echoed.begin(), c.echoed.end());
    if (!c.succeeds) expected.push_back(kBuildFailed);
    EXPECT_EQ(buildLines(result.out), expected);
    if (c.succeeds) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(traceCount(result.out), kBucketsFromPolar);
    } else {
      // The run stops right after the failed tile: one trace line only.
      EXPECT_EQ(result.exitStatus, kTileBatchFailure);
      EXPECT_EQ(withoutBuildEnds(result.err),
                std::string(kPolarTileFailedSummary) +
                    "its report holds no success line; " + c.ending + "\n" +
                    resumeLine(kPolarIndex));
      EXPECT_EQ(splitLines(result.out)[0], kPolarTrace);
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
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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

// --- Each build judged on its own report ----------------------------------

TEST_F(TileBatchTest, AWriterLeftBehindNeverSpeaksForALaterTile) {
  // The first tile's builder leaves a writer behind that writes the success
  // line after its build has ended, while the second tile's build fails.
  useBuilder("writer_left_behind.sh");
  addElevation(kFirstTile, ".arr");
  addElevation(kSecondTile, ".arr");
  const ProgramResult result = runDefault();
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
  EXPECT_EQ(
      buildLines(result.out),
      (std::vector<std::string>{kFirstCommand, "building tile 452528", kSuccess,
                                "./construct work/ out/ 452529 > result 2>&1",
                                "building tile 452529 failed", kBuildFailed}));
  EXPECT_TRUE(fs::exists(dir() / "written")) << "the writer never wrote";
  EXPECT_EQ(readFile(dir() / "result"), "building tile 452529 failed\n");
  EXPECT_EQ(withoutBuildEnds(result.err),
            "tile_batch: 2 buckets visited, 1 tile built, tile 452529 "
            "failed: its report holds no success line; builder exited with "
            "status 1\n" +
                resumeLine("452529"));
}

TEST_F(TileBatchTest, AWriterLeftByAStoppedRunNeverSpeaksForTheNext) {
  useBuilder("writer_left_behind.sh");
  addElevation(kFirstTile, ".arr");
  writeFile(dir() / "stall", "");
  const std::unique_ptr<ChildProcess> first = start({"work/", "out/"});
  ASSERT_TRUE(builderMade("started"));
  ::kill(first->pid(), SIGTERM);
  EXPECT_EQ(first->finish().exitStatus, 128 + SIGTERM);

  // The second run's build of the same tile lets the first run's writer go
  // and fails.
  const ProgramResult second = runDefault();
  EXPECT_EQ(second.exitStatus, kTileBatchFailure);
  EXPECT_EQ(buildLines(second.out),
            (std::vector<std::string>{
                kFirstCommand, "building tile 452528 failed", kBuildFailed}));
  EXPECT_TRUE(fs::exists(dir() / "written")) << "the writer never wrote";
  EXPECT_EQ(readFile(dir() / "result"), "building tile 452528 failed\n");
}

TEST_F(TileBatchTest, WhatIsWrittenAfterTheBuildEndedNeverSpeaksForIt) {
  // Standard output is a pipe read only a little at first: the echo of the
  // long report stalls on it, and meanwhile the writer the builder left
  // behind appends the success line to the report.
  useBuilder("writer_after_the_end.sh");
  addElevation(kFirstTile, ".arr");
  ASSERT_EQ(::mkfifo((dir() / "trace").c_str(), 0600), 0);
  // The reading end is open before the start, so that the program's
  // opening of the writing end never waits.
  const posix::Descriptor trace =
      testing_support::openFile(dir() / "trace", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(trace.get(), 0);
  LaunchOptions options;
  options.out = LaunchOptions::Output::kFile;
  options.file = "trace";
  const std::unique_ptr<ChildProcess> run = start({"work/", "out/"}, options);
  std::string out;
  // Reads one piece of what is waiting; returns false when nothing was.
  const auto readPiece = [&trace, &out] {
    constexpr std::size_t kPiece = 4096;
    std::string piece(kPiece, '\0');
    const ssize_t got = ::read(trace.get(), piece.data(), piece.size());
    if (got <= 0) return false;
    out.append(piece, 0, static_cast<std::size_t>(got));
    return true;
  };
  ASSERT_TRUE(waitUntil(
      [&] {
        readPiece();
        return out.find("report line 1\n") != std::string::npos;
      },
      kBuilderPatience));
  writeFile(dir() / "go", "");
  ASSERT_TRUE(builderMade("written"));
  const ProgramResult result = run->finish([&] {
    while (readPiece()) {
    }
  });
  while (readPiece()) {
  }
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
  const std::vector<std::string> lines = buildLines(out);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2], "building tile 452528 failed");
  EXPECT_EQ(lines.back(), kBuildFailed);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kSuccess), 0);
  const std::string report = readFile(dir() / "result");
  EXPECT_EQ(report.substr(report.size() - std::strlen(kSuccess) - 1),
            std::string(kSuccess) + "\n")
      << "the writer never wrote into the report";
}

TEST_F(TileBatchTest, WhateverTheReportNameStandsForIsReplacedNeverFollowed) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& dir);  // puts something at dir/result
    const char* builder;
    LaunchOptions::Output out;
    int exitStatus;
  };
  const Case kCases[] = {
      {"a symlink to a file of the user's",
       [](const fs::path& d) {
         writeFile(d / "precious", "the user's data\n");
         fs::create_symlink("precious", d / "result");
       },
       "succeed.sh", LaunchOptions::Output::kCaptured, 0},
      {"a dangling symlink",
       [](const fs::path& d) {
         fs::create_symlink("nowhere/target", d / "result");
       },
       "succeed.sh", LaunchOptions::Output::kCaptured, 0},
      {"a FIFO",
       [](const fs::path& d) {
         ASSERT_EQ(::mkfifo((d / "result").c_str(), 0600), 0);
       },
       "succeed.sh", LaunchOptions::Output::kCaptured, 0},
      {"standard output redirected into it, build succeeds",
       [](const fs::path&) {}, "succeed.sh", LaunchOptions::Output::kFile, 0},
      {"standard output redirected into it, build fails",
       [](const fs::path&) {}, "fail.sh", LaunchOptions::Output::kFile,
       kTileBatchFailure},
  };
  // Started at the tile's bucket, a run still traces buckets after the build.
  const std::string tile = kPolarIndex;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    useBuilder(c.builder);
    addElevation(tilePath(tile), ".arr");
    ASSERT_NO_FATAL_FAILURE(c.make(dir()));
    LaunchOptions options;
    options.out = c.out;
    options.file = "result";
    const ProgramResult result =
        runWith({"--from", tile, "work/", "out/"}, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // Anything else (a FIFO) could not even be read back without a hang.
    if (!fs::is_regular_file(fs::symlink_status(dir() / "result"))) {
      ADD_FAILURE() << "result is not a regular file";
      continue;
    }
    const std::string report = readFile(dir() / "result");
    EXPECT_EQ(report.find("Bucket = "), std::string::npos)
        << "the report holds the trace";
    EXPECT_NE(report.find("building tile " + tile), std::string::npos);
    if (fs::exists(dir() / "precious")) {
      EXPECT_EQ(readFile(dir() / "precious"), "the user's data\n");
    }
    EXPECT_FALSE(fs::exists(dir() / "nowhere"));
  }
}

// --- The builder is supervised --------------------------------------------

// A signal sent to tile_batch during a build, and what the run then does.
struct BuildSignalCase {
  const char* name;
  int signal;
  std::vector<int> ignoredAtStart;
  int exitStatus;
  const char* signalsSeen;  // as the builder recorded them
  const char* built;        // the tiles whose builds started
};

void PrintTo(const BuildSignalCase& c, std::ostream* os) { *os << c.name; }

// Returns the rows of the test: the signals that end a run, and a hang-up
// that the run was started ignoring.
std::vector<BuildSignalCase> buildSignalCases() {
  return {
      {"SIGTERM", SIGTERM, {}, 128 + SIGTERM, "TERM\n", "452528\n"},
      {"SIGINT", SIGINT, {}, 128 + SIGINT, "INT\n", "452528\n"},
      {"SIGHUP", SIGHUP, {}, 128 + SIGHUP, "HUP\n", "452528\n"},
      // As nohup starts it: the hang-up is ignored, by the builder too.
      {"SIGHUP, ignored at start", SIGHUP, {SIGHUP}, 0, "", "452528\n452529\n"},
  };
}

// Each signal is a test of its own, in a directory of its own, so that the
// rows wait on their builders side by side.
class TileBatchSignalTest
    : public TileBatchTest,
      public testing::WithParamInterface<BuildSignalCase> {};

TEST_P(TileBatchSignalTest, ASignalDuringABuildReachesTheBuilderAndEndsTheRun) {
  const BuildSignalCase& c = GetParam();
  useBuilder("slow_build.sh");
  addElevation(kFirstTile, ".arr");
  addElevation(kSecondTile, ".arr");
  LaunchOptions options;
  options.ignoredSignals = c.ignoredAtStart;
  const std::unique_ptr<ChildProcess> run = start({"work/", "out/"}, options);
  ASSERT_TRUE(builderMade("started"));
  ::kill(run->pid(), c.signal);
  // Ignored, the signal changes nothing: the builder is let finish.
  if (c.exitStatus == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writeFile(dir() / "go", "");
  }
  const ProgramResult result = run->finish();
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  EXPECT_EQ(readFile(dir() / "signals"), c.signalsSeen);
  EXPECT_EQ(readFile(dir() / "built"), c.built);
  if (c.exitStatus != 0) {
    // Stopped by the signal, the run echoes no report and builds nothing
    // more: its output ends with the interrupted tile's command.
    const std::vector<std::string> lines = splitLines(result.out);
    EXPECT_EQ(lines, (std::vector<std::string>{kFirstTrace, kFirstCommand}));
    // The builder runs on after the signal: tile_batch says it waits.
    EXPECT_EQ(result.err, stoppedInFirstBuild(c.name) + resumeLine("452528"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TileBatchSignalTest, testing::ValuesIn(buildSignalCases()),
    [](const testing::TestParamInfo<BuildSignalCase>& row) {
      return testing_support::instanceName(row.param.name);
    });

TEST_F(TileBatchTest, KeysAtTheTerminalReachTheBuilderOnce) {
  // The builder runs in a process group of its own: Ctrl-C, or Ctrl-\ ,
  // reaches tile_batch, which passes it on once. A builder that reads the
  // terminal is lent it for the rest of its build: the key then reaches the
  // builder alone, and the run ends by it when the builder does; a builder
  // that takes it and goes on, as a shell does when its child does, goes
  // on.
  struct Case {
    const char* name;
    const char* builder;
    bool reads;  // the builder reads a line from the terminal first
    const char* key;
    const char* signal;    // by which the run ends; nullptr: it goes on
    const char* recorded;  // as the builder's trap names it
  };
  const Case kCases[] = {
      {"Ctrl-C", "slow_build.sh", false, "\x03", "SIGINT", "INT\n"},
      {"Ctrl-\\", "slow_build.sh", false, "\x1c", "SIGQUIT", "QUIT\n"},
      {"Ctrl-C to a builder that reads the terminal and ends by it",
       "read_then_wait.sh", true, "\x03", "SIGINT", nullptr},
      {"Ctrl-\\ to a builder that reads the terminal and ends by it",
       "read_then_wait.sh", true, "\x1c", "SIGQUIT", nullptr},
      {"Ctrl-C to a builder that reads the terminal and takes the key",
       "slow_build.sh", true, "\x03", nullptr, "INT\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    useBuilder(c.builder);
    addElevation(kFirstTile, ".arr");
    if (c.reads) writeFile(dir() / "ask", "");
    PseudoTerminal terminal;
    LaunchOptions options;
    options.in = LaunchOptions::Input::kTerminal;
    options.terminal = &terminal;
    const std::unique_ptr<ChildProcess> run = start({"work/", "out/"}, options);
    const auto drain = [&terminal] { terminal.output(); };
    if (c.reads) terminal.type("yes\n");
    ASSERT_TRUE(builderMade("started", drain));
    if (c.reads) {
      EXPECT_EQ(readFile(dir() / "answered"), "yes\n");
    }
    terminal.type(c.key);
    const ProgramResult result = run->finish(drain);
    if (c.recorded != nullptr) {
      EXPECT_EQ(readFile(dir() / "signals"), c.recorded);
    }
    if (c.signal == nullptr) {
      EXPECT_EQ(result.exitStatus, 0);
      continue;
    }
    EXPECT_EQ(result.exitStatus,
              128 + (c.signal == std::string("SIGINT") ? SIGINT : SIGQUIT));
    EXPECT_NE(result.err.find(std::string("stopped by ") + c.signal +
                              " during the build of tile 452528"),
              std::string::npos)
        << result.err;
  }
}

TEST_F(TileBatchTest, InheritedSignalStateDoesNotDecideABuild) {
  struct Case {
    const char* name;
    std::vector<int> ignored;
    std::vector<int> blocked;
  };
  const Case kCases[] = {
      {"SIGCHLD ignored", {SIGCHLD}, {}},
      {"SIGCHLD blocked", {}, {SIGCHLD}},
      {"SIGCHLD ignored and blocked", {SIGCHLD}, {SIGCHLD}},
      {"SIGINT, SIGTERM and SIGHUP blocked", {}, {SIGINT, SIGTERM, SIGHUP}},
  };
  useBuilder("succeed.sh");
  addElevation(kFirstTile, ".arr");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LaunchOptions options;
    options.ignoredSignals = c.ignored;
    options.blockedSignals = c.blocked;
    const ProgramResult result =
        runWith({"--tile", kFirstIndex, "work/", "out/"}, options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(buildLines(result.out),
              (std::vector<std::string>{kFirstCommand, "building tile 452528",
                                        kSuccess}));
  }
}

// Returns the trace line tile_batch prints for `b`.
std::string traceLineOf(const Bucket& b) {
  return "Bucket = " + std::to_string(b.lon()) + ":" + std::to_string(b.x()) +
         ", " + std::to_string(b.lat()) + ":" + std::to_string(b.y());
}

// Returns what can be read from the non-blocking descriptor `fd` now.
std::string readAvailable(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST_F(TileBatchTest, AStopJustBeforeABuildLeavesTheTraceAndReportAsTheyWere) {
  // Standard output is a FIFO of one page that the test stops reading, so
  // the run blocks writing the trace line of the first tile with data:
  // after the sweep last looked for a stop, before the build. The stop
  // comes then.
  constexpr int kPage = 4096;
  constexpr double kFirstLongitude = -152.9;
  constexpr double kFirstLatitude = 68.8125;
  constexpr double kFirstRowWidth = 0.5;
  constexpr auto kIntoTheWrite = std::chrono::milliseconds(300);
  const fs::path fifo = dir() / "trace";
  ASSERT_EQ(::mkfifo(fifo.c_str(), S_IRUSR | S_IWUSR), 0);
  const posix::Descriptor reader =
      testing_support::openFile(fifo, O_RDONLY | O_NONBLOCK);
  const int capacity = ::fcntl(reader.get(), F_SETPIPE_SZ, kPage);
  ASSERT_GT(capacity, 0);
  // The first bucket of the first row whose trace line no longer fits.
  std::size_t written = 0;
  int column = 0;
  const auto at = [&](int k) {
    return Bucket(kFirstLongitude + k * kFirstRowWidth, kFirstLatitude);
  };
  for (;; ++column) {
    const std::size_t line = traceLineOf(at(column)).size() + 1;
    if (written + line > static_cast<std::size_t>(capacity)) break;
    written += line;
  }
  const Bucket tile = at(column);
  useBuilder("succeed.sh");
  addElevation("DEM-3/" + tile.basePath() + "/" + tile.indexString(), ".arr");
  const std::string lastReport = "the report of the last build\n";
  writeFile(dir() / "result", lastReport);

  LaunchOptions options;
  options.out = LaunchOptions::Output::kFile;
  options.file = fifo;
  const std::unique_ptr<ChildProcess> run = start({"work/", "out/"}, options);
  const auto filled = [&reader, written] {
    int queued = 0;
    return ::ioctl(reader.get(), FIONREAD, &queued) == 0 &&
           static_cast<std::size_t>(queued) == written;
  };
  ASSERT_TRUE(waitUntil(filled, kBuilderPatience));
  std::this_thread::sleep_for(kIntoTheWrite);
  ::kill(run->pid(), SIGTERM);
  std::string out;
  const auto drain = [&out, &reader] { out += readAvailable(reader.get()); };
  const ProgramResult result = run->finish(drain);
  drain();

  EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
  const std::vector<std::string> lines = splitLines(out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(column) + 1);
  EXPECT_EQ(lines.back(), traceLineOf(tile));
  EXPECT_EQ(readFile(dir() / "result"), lastReport);
  EXPECT_FALSE(fs::exists(dir() / "builder-args"));
  EXPECT_NE(
      result.err.find("stopped by SIGTERM at bucket " + tile.indexString()),
      std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace terrain
