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
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bucket/bucket.hpp"
#include "posix/descriptor.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/lost_output.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tests/tile_batch_fixture.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::buildEnds;
using testing_support::buildLines;
using testing_support::ChildProcess;
using testing_support::kBuilderPatience;
using testing_support::LaunchOptions;
using testing_support::ProgramResult;
using testing_support::PseudoTerminal;
using testing_support::readFile;
using testing_support::recordedArgv;
using testing_support::resumeLine;
using testing_support::splitLines;
using testing_support::terminalScreen;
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
  const std::string usage =
      std::string("Usage: ") + TERRAIN_TILE_BATCH +
      " <work_base> <output_base>\n   or: " + TERRAIN_TILE_BATCH +
      " --from <index> <work_base> <output_base>\n   or: " +
      TERRAIN_TILE_BATCH +
      " --list [--from <index>] <work_base> <output_base>\n   or: " +
      TERRAIN_TILE_BATCH + " --tile <index> <work_base> <output_base>\n";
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
  };
  addElevation(kFirstTile, ".arr");
  for (const Case& c : kCases) {
    std::string row = std::to_string(c.args.size()) + " arguments:";
    for (const std::string& arg : c.args) row += " " + arg;
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, kFailureStatus) << row;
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
      EXPECT_EQ(result.exitStatus, kFailureStatus);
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

// --- Each build judged on its own report ----------------------------------

TEST_F(TileBatchTest, AWriterLeftBehindNeverSpeaksForALaterTile) {
  // The first tile's builder leaves a writer behind that writes the success
  // line after its build has ended, while the second tile's build fails.
  useBuilder("writer_left_behind.sh");
  addElevation(kFirstTile, ".arr");
  addElevation(kSecondTile, ".arr");
  const ProgramResult result = runDefault();
  EXPECT_EQ(result.exitStatus, kFailureStatus);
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
  EXPECT_EQ(second.exitStatus, kFailureStatus);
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
  EXPECT_EQ(result.exitStatus, kFailureStatus);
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
       kFailureStatus},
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

TEST_F(TileBatchTest, ASignalDuringABuildReachesTheBuilderAndEndsTheRun) {
  struct Case {
    const char* name;
    int signal;
    std::vector<int> ignoredAtStart;
    int exitStatus;
    const char* signalsSeen;  // as the builder recorded them
    const char* built;        // the tiles whose builds started
  };
  const Case kCases[] = {
      {"SIGTERM", SIGTERM, {}, 128 + SIGTERM, "TERM\n", "452528\n"},
      {"SIGINT", SIGINT, {}, 128 + SIGINT, "INT\n", "452528\n"},
      {"SIGHUP", SIGHUP, {}, 128 + SIGHUP, "HUP\n", "452528\n"},
      // As nohup starts it: the hang-up is ignored, by the builder too.
      {"SIGHUP, ignored at start", SIGHUP, {SIGHUP}, 0, "", "452528\n452529\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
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
      EXPECT_EQ(result.err,
                std::string("tile_batch: ") + c.name +
                    ": waiting for the builder of tile 452528 to end\n"
                    "tile_batch: 1 bucket visited, 0 tiles built, stopped by " +
                    c.name + " during the build of tile 452528\n" +
                    resumeLine("452528"));
    }
  }
}

TEST_F(TileBatchTest, KeysAtTheTerminalReachTheBuilderOnce) {
  // The builder shares the terminal with tile_batch: it can read from it,
  // and Ctrl-C or Ctrl-\ there reaches both at once, so it is not passed
  // on again.
  struct Case {
    const char* name;
    const char* key;
    int signal;
    const char* recorded;  // as the builder's trap names it
  };
  const Case kCases[] = {
      {"Ctrl-C", "\x03", SIGINT, "INT\n"},
      {"Ctrl-\\", "\x1c", SIGQUIT, "QUIT\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    useBuilder("slow_build.sh");
    addElevation(kFirstTile, ".arr");
    writeFile(dir() / "ask", "");
    PseudoTerminal terminal;
    LaunchOptions options;
    options.in = LaunchOptions::Input::kTerminal;
    options.terminal = &terminal;
    const std::unique_ptr<ChildProcess> run = start({"work/", "out/"}, options);
    const auto drain = [&terminal] { terminal.output(); };
    terminal.type("yes\n");
    ASSERT_TRUE(builderMade("started", drain));
    EXPECT_EQ(readFile(dir() / "answered"), "yes\n");
    terminal.type(c.key);
    const ProgramResult result = run->finish(drain);
    EXPECT_EQ(result.exitStatus, 128 + c.signal);
    EXPECT_EQ(readFile(dir() / "signals"), c.recorded);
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

// --- Only scripts go to the shell -------------------------------------------

TEST_F(TileBatchTest, OnlyATextScriptIsRunByTheShell) {
  // The header of a 64-bit ELF executable for a machine that does not
  // exist, followed by shell text that a shell would run.
  std::string foreignElf(
      "\x7f"
      "ELF\x02\x01\x01",
      7);
  foreignElf.resize(16, '\0');
  foreignElf += std::string("\x02\x00\xfe\xff\x01\x00\x00\x00", 8);
  foreignElf.resize(64, '\0');
  const std::string shellText = "\necho '[Finished successfully]'\n";
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  };
  const Case kCases[] = {
      {"an ELF file for another machine", foreignElf + shellText,
       "Exec format error"},
      {"a NUL byte in the first line", std::string("MZ\0\0", 4) + shellText,
       "Exec format error"},
      {"a #! line naming a missing interpreter",
       "#!/no/such/interpreter -x\necho '[Finished successfully]'\n",
       "interpreter /no/such/interpreter not found"},
      // As a script saved with CR LF line ends names its interpreter.
      {"a #! line ended by CR LF",
       "#!/bin/sh\r\necho '[Finished successfully]'\r\n",
       "interpreter $'/bin/sh\\r' not found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir() / "construct");
    writeFile(dir() / "construct", c.content);
    fs::permissions(dir() / "construct", fs::perms::owner_all);
    addElevation(kFirstTile, ".arr");
    const ProgramResult result = runDefault();
    EXPECT_EQ(result.exitStatus, kFailureStatus);
    const std::string why =
        std::string("Cannot start builder ./construct: ") + c.reason;
    EXPECT_EQ(buildLines(result.out),
              (std::vector<std::string>{kFirstCommand, why, kBuildFailed}));
    EXPECT_EQ(readFile(dir() / "result"), why + "\n");
  }
}

// --- Only absence is absence ------------------------------------------------

TEST_F(TileBatchTest, AProbeThatFailsOtherThanByAbsenceStopsTheRun) {
  struct Case {
    const char* name;
    std::string workBase;
    void (*make)(const fs::path& dir);
    const char* reason;
  };
  const Case kCases[] = {
      {"a symlink loop in the work tree", "work/",
       [](const fs::path& d) {
         fs::create_directories(d / "work/DEM-3");
         fs::create_directory_symlink("w160n60", d / "work/DEM-3/w160n60");
       },
       "Too many levels of symbolic links"},
      {"a name too long in the work base", std::string(300, 'w') + "/",
       [](const fs::path&) {}, "File name too long"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    useBuilder("succeed.sh");
    c.make(dir());
    const ProgramResult result = run({c.workBase, "out/"});
    EXPECT_EQ(result.exitStatus, kFailureStatus);
    const std::string why = "Cannot check " + c.workBase +
                            "DEM-3/w160n60/w153n68/452528.arr: " + c.reason;
    EXPECT_EQ(splitLines(result.out),
              (std::vector<std::string>{kFirstTrace, why, kBuildFailed}));
    EXPECT_NE(result.err.find("tile_batch: 1 bucket visited, 0 tiles built, "
                              "tile 452528 could not be checked: " +
                              why + "\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir() / "builder-args"));
  }
}

// --- Output is never lost quietly -------------------------------------------

TEST_F(TileBatchTest, LostOutputStopsTheRunBeforeAnyBuild) {
  struct Case {
    const testing_support::LostOutput& lost;
    std::string err;
  };
  const std::string resume = resumeLine("452528");
  const Case kCases[] = {
      {testing_support::kFullDisk,
       "tile_batch: cannot write standard output: No space left on device\n"
       "tile_batch: 1 bucket visited, 0 tiles built, stopped at bucket "
       "452528\n" +
           resume},
      {testing_support::kClosedOutput,
       "tile_batch: cannot write standard output: Bad file descriptor\n"},
      {testing_support::kReaderGoneSigpipeIgnored,
       "tile_batch: cannot write standard output: Broken pipe\n"
       "tile_batch: 1 bucket visited, 0 tiles built, stopped at bucket "
       "452528\n" +
           resume},
      // As in any pipeline: the default action of SIGPIPE ends the run.
      {testing_support::kReaderGone, ""},
  };
  useBuilder("succeed.sh");
  addElevation(kFirstTile, ".arr");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lost.name);
    const ProgramResult result = runWith({"work/", "out/"}, c.lost.applyTo({}));
    EXPECT_EQ(result.exitStatus, c.lost.exitStatus(kFailureStatus));
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(dir() / "builder-args")) << "a build was started";
    EXPECT_FALSE(fs::exists(dir() / "result"));
  }
}

TEST_F(TileBatchTest, TheReportNeverTakesThePlaceOfAClosedStandardStream) {
  struct Case {
    const char* name;
    bool inputClosed;
    LaunchOptions::Errors err;
  };
  constexpr Case kCases[] = {
      {"standard input closed", true, LaunchOptions::Errors::kCaptured},
      {"standard error closed", false, LaunchOptions::Errors::kClosed},
      {"both closed", true, LaunchOptions::Errors::kClosed},
  };
  // The builder writes on both of its streams: both must reach the report.
  useBuilder("fail.sh");
  addElevation(kFirstTile, ".arr");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LaunchOptions options;
    if (c.inputClosed) options.in = LaunchOptions::Input::kClosed;
    options.err = c.err;
    const ProgramResult result = runWith({"work/", "out/"}, options);
    EXPECT_EQ(result.exitStatus, kFailureStatus);
    EXPECT_EQ(buildLines(result.out),
              (std::vector<std::string>{kFirstCommand, "building tile 452528",
                                        "no elevation data for 452528",
                                        kBuildFailed}));
  }
}

// --- One line per printed command -------------------------------------------

TEST_F(TileBatchTest, ThePrintedCommandIsOneLineThatBashRunsAsTheBuild) {
  const std::string kOutputBases[] = {
      "o\n[Finished successfully]\nx",
      "tab\there, cr\rthere",
      std::string("\x01"
                  "abc \x1b[0m \x7f",
                  11),
      "it's\n\\n 'quoted' $(touch injected) `id` \"dq\" $HOME *",
      "caf\xc3\xa9\n",
      // C1 controls: CSI in UTF-8 and raw. (The hex escapes end where the
      // literals do.)
      std::string("x\xc2\x9b") + "2J " + "\x9b" + "2J",
      "plain/",
  };
  useBuilder("record_argv.sh");
  addElevation(kFirstTile, ".arr");
  for (const std::string& outputBase : kOutputBases) {
    SCOPED_TRACE(outputBase);
    const ProgramResult result =
        run({"--tile", kFirstIndex, "work/", outputBase});
    EXPECT_EQ(result.exitStatus, 0);
    const std::vector<std::string> lines = buildLines(result.out);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1], kSuccess);
    // The command is a line of its own, and none of the success text in it
    // stands as a line before the build's report.
    const std::string& command = lines[0];
    EXPECT_EQ(command.rfind("./construct work/ ", 0), 0U) << command;
    EXPECT_NE(command, kSuccess);
    EXPECT_EQ(command.find('\x9b'), std::string::npos) << command;
    const std::vector<std::string> expected = {"work/", outputBase, "452528"};
    EXPECT_EQ(recordedArgv(dir()), expected);

    // The printed line, pasted into bash, runs the same build.
    fs::remove(dir() / "builder-argv");
    EXPECT_EQ(testing_support::runProgram({"/bin/bash", "-c", command}, dir())
                  .exitStatus,
              0);
    EXPECT_EQ(recordedArgv(dir()), expected);
    EXPECT_FALSE(fs::exists(dir() / "injected"));
  }
}

TEST_F(TileBatchTest, EveryByteOfAnArgumentSurvivesThePrintedCommand) {
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  useBuilder("record_argv.sh");
  addElevation(kFirstTile, ".arr");
  const ProgramResult result = run({"--tile", kFirstIndex, "work/", everyByte});
  ASSERT_EQ(result.exitStatus, 0);
  const std::vector<std::string> lines = buildLines(result.out);
  ASSERT_EQ(lines.size(), 2U);
  fs::remove(dir() / "builder-argv");
  testing_support::runProgram({"/bin/bash", "-c", lines[0]}, dir());
  EXPECT_EQ(recordedArgv(dir()),
            (std::vector<std::string>{"work/", everyByte, "452528"}));
}

// --- Standard error: warning, summary, progress -----------------------------

TEST_F(TileBatchTest, AWorkBaseWithoutDemDirectoryIsWarnedAbout) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& dir);
    const char* reason;
  };
  const Case kCases[] = {
      {"mistyped", [](const fs::path&) {}, "No such file or directory"},
      {"a file", [](const fs::path& d) { writeFile(d / "work/DEM-3", ""); },
       "Not a directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    c.make(dir());
    const ProgramResult result = runDefault();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, std::string("tile_batch: warning: work/DEM-3 is not "
                                      "a directory (") +
                              c.reason + "): no tile can be found there\n" +
                              kEmptySweepSummary);
    // Standard output is the same as ever.
    EXPECT_EQ(traceCount(result.out), kBucketsInSweep);
    EXPECT_EQ(buildLines(result.out), std::vector<std::string>{});
  }
}

TEST_F(TileBatchTest, HelpAndVersionStandAlone) {
  const ProgramResult help = run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  const std::vector<std::string> lines = splitLines(help.out);
  ASSERT_GT(lines.size(), 10U);
  EXPECT_EQ(lines[0], std::string("Usage: ") + TERRAIN_TILE_BATCH +
                          " <work_base> <output_base>");
  for (const char* topic :
       {"<work_base>", "<output_base>", "./construct", "./result",
        "[Finished successfully]", "Exit status", "255", "SIGTERM"}) {
    EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
  }

  const ProgramResult version = run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("tile_batch ", 0), 0U) << version.out;
  EXPECT_EQ(splitLines(version.out).size(), 1U);

  // First, the option stands whatever follows it.
  const ProgramResult helpFirst = run({"--help", "work/", "out/"});
  EXPECT_EQ(helpFirst.exitStatus, 0);
  EXPECT_EQ(helpFirst.out, help.out);

  // Help that cannot be written is no success.
  const ProgramResult lost =
      runWith({"--help"}, testing_support::kFullDisk.applyTo({}));
  EXPECT_EQ(lost.exitStatus, kFailureStatus);
  EXPECT_EQ(lost.err,
            "tile_batch: cannot write standard output: No space left on "
            "device\n");
}

TEST_F(TileBatchTest, AProgressLineStandsOnATerminalDuringASlowBuild) {
  useBuilder("slow_build.sh");
  addElevation(kFirstTile, ".arr");
  PseudoTerminal terminal;
  const std::unique_ptr<ChildProcess> run = startOnTerminal(terminal);
  const auto drain = [&terminal] { terminal.output(); };
  ASSERT_TRUE(builderMade("started", drain));
  const auto showsBuild = [&terminal] {
    const std::vector<std::string> screen = terminalScreen(terminal.output());
    // Drawn as the build started: the tiles counted, the time it started
    // and the tile; no estimate before the first build has ended.
    return !screen.empty() &&
           std::regex_match(screen.back(),
                            std::regex("tile 1 of 1 \u00b7 bucket 1 of 67994 "
                                       "\u00b7 0:00:0[0-9] \u00b7 building "
                                       "452528"));
  };
  EXPECT_TRUE(waitUntil(showsBuild, kBuilderPatience));
  writeFile(dir() / "go", "");
  const ProgramResult result = run->finish(drain);
  EXPECT_EQ(result.exitStatus, 0);
  // At the end the progress line is gone and the summary stands in its
  // place.
  EXPECT_EQ(terminalScreen(terminal.output()),
            std::vector<std::string>{
                "tile_batch: 67994 buckets visited, 1 tile built"});
  EXPECT_EQ(traceCount(result.out), kBucketsInSweep);
}

TEST_F(TileBatchTest, NoProgressLineGoesToAFileOrAPipe) {
  struct Case {
    const char* name;
    LaunchOptions::Errors err;
  };
  constexpr Case kCases[] = {
      {"a file", LaunchOptions::Errors::kCaptured},
      {"a pipe", LaunchOptions::Errors::kPipe},
  };
  // Started at the tile's bucket, the run traces the buckets after it too.
  useBuilder("slow_build.sh");
  addElevation(tilePath(kPolarIndex), ".arr");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir() / "go");
    fs::remove(dir() / "started");
    LaunchOptions options;
    options.err = c.err;
    const std::unique_ptr<ChildProcess> run =
        start({"--from", kPolarIndex, "work/", "out/"}, options);
    ASSERT_TRUE(builderMade("started"));
    // Long enough for a terminal to have had several redraws.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    writeFile(dir() / "go", "");
    const ProgramResult result = run->finish();
    EXPECT_EQ(result.exitStatus, 0);
    // A line as the build ends, for a log, then the summary.
    EXPECT_EQ(buildEnds(result.err),
              std::vector<std::string>{std::string("tile_batch: tile ") +
                                       kPolarIndex + " built in <t> (1 of 1)"});
    EXPECT_EQ(withoutBuildEnds(result.err),
              std::string("tile_batch: started at bucket ") + kPolarIndex +
                  ", 8 buckets visited, 1 tile built\n");
  }
}

// --- Picking up where a failed run stopped ----------------------------------

// Returns the trace line "Bucket = lon:x, lat:y" of the bucket whose packed
// index is `index`, or "" when no bucket has it.
std::string traceLine(const std::string& index) {
  const std::optional<Bucket> b = Bucket::fromIndex(std::stol(index));
  if (!b) return "";
  return "Bucket = " + std::to_string(b->lon()) + ":" + std::to_string(b->x()) +
         ", " + std::to_string(b->lat()) + ":" + std::to_string(b->y());
}

TEST_F(TileBatchTest, FromPrintsExactlyTheTailOfAFullRun) {
  struct Case {
    const char* name;
    const char* index;
  };
  constexpr Case kCases[] = {
      {"the first bucket", "452528"},
      {"the second bucket of the first row", "452529"},
      {"the first bucket of the second row", "10168"},
      {"a bucket of a 1-degree row", "1305056"},
      {"a bucket of a 2-degree row", "3779472"},
      {"a bucket of a 4-degree row", "1977464"},
      {"the first bucket of an 8-degree row", "76928"},
      {"a bucket of an 8-degree row", "4533408"},
      {"the first polar bucket, at latitude 89", "2960576"},
      {"the last bucket", "2960632"},
  };
  fs::create_directories(dir() / "work/DEM-3");
  const ProgramResult full = runDefault();
  ASSERT_EQ(full.exitStatus, 0);
  const std::vector<std::string> lines = splitLines(full.out);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The full run's output from this bucket's trace line on.
    std::size_t offset = 0;
    std::size_t place = 0;
    const std::string trace = traceLine(c.index);
    ASSERT_NE(trace, "") << c.index << " is no bucket";
    while (place < lines.size() && lines[place] != trace) {
      offset += lines[place].size() + 1;
      ++place;
    }
    ASSERT_LT(place, lines.size()) << "the full run never visits " << c.index;
    const ProgramResult result = run({"--from", c.index, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.out == full.out.substr(offset))
        << "not the tail of the full run; first line: "
        << splitLines(result.out).front();
    const std::string visited =
        std::to_string(lines.size() - place) +
        (lines.size() - place == 1 ? " bucket visited" : " buckets visited");
    EXPECT_EQ(result.err, std::string("tile_batch: ") +
                              (place == 0 ? ""
                                          : std::string("started at bucket ") +
                                                c.index + ", ") +
                              visited + ", 0 tiles built\n");
  }
}

TEST_F(TileBatchTest, FromContinuesAfterAFixedFailureWithTheSameBuilds) {
  // Five tiles in sweep order; the third one's data is broken at first.
  const char* const kTiles[] = {
      kFirstTile,
      kSecondTile,
      "DEM-3/w110n70/w101n77/1305056",
      "DEM-3/e050n80/e050n84/3779472",
      kLastTile,
  };
  useBuilder("fails_if_broken.sh");
  for (const char* tile : kTiles) addElevation(tile, ".arr");
  writeFile(dir() / "broken-1305056", "");

  const ProgramResult failed = runDefault();
  EXPECT_EQ(failed.exitStatus, kFailureStatus);
  EXPECT_EQ(readFile(dir() / "built"), "452528\n452529\n1305056\n");
  // The summary names the tile and the command to continue from it.
  const std::vector<std::string> notes = splitLines(failed.err);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back() + "\n", resumeLine("1305056"));
  const std::string mark = "tile_batch: to resume: ";
  const std::string command = notes.back().substr(mark.size());

  // Fixed, that command, pasted into a shell, picks up at that tile and
  // builds the rest, in order.
  fs::remove(dir() / "broken-1305056");
  fs::remove(dir() / "built");
  const ProgramResult resumed =
      testing_support::runProgram({"/bin/sh", "-c", command}, dir());
  EXPECT_EQ(resumed.exitStatus, 0);
  EXPECT_EQ(readFile(dir() / "built"), "1305056\n3779472\n2960632\n");
  EXPECT_EQ(withoutBuildEnds(resumed.err),
            "tile_batch: started at bucket 1305056, 21889 buckets visited, 3 "
            "tiles built\n");

  // Byte for byte what a full run prints from that tile's trace line on.
  fs::remove(dir() / "built");
  const ProgramResult full = runDefault();
  EXPECT_EQ(full.exitStatus, 0);
  const std::size_t start = full.out.find("Bucket = -101:0, 77:4\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_TRUE(resumed.out == full.out.substr(start))
      << "the resumed run differs from the full run's tail";
  const std::vector<std::string> resumedBuilds = buildLines(resumed.out);
  const std::vector<std::string> fullBuilds = buildLines(full.out);
  ASSERT_EQ(resumedBuilds.size(), 9U);
  EXPECT_EQ(resumedBuilds,
            std::vector<std::string>(fullBuilds.end() - 9, fullBuilds.end()));
  EXPECT_EQ(resumedBuilds[0], "./construct work/ out/ 1305056 > result 2>&1");
}

TEST_F(TileBatchTest, FromRefusesAnIndexThatNamesNoBucketOfTheSweep) {
  struct Case {
    std::string index;
    const char* line;  // on standard error
  };
  const std::string kTooLarge(40, '9');
  const Case kCases[] = {
      {"abc", "tile_batch: --from abc: not a decimal number"},
      {"452528x", "tile_batch: --from 452528x: not a decimal number"},
      {"", "tile_batch: --from '': not a decimal number"},
      {"-1", "tile_batch: --from -1: not a decimal number"},
      {" 452528", "tile_batch: --from ' 452528': not a decimal number"},
      {kTooLarge,
       "tile_batch: --from 9999999999999999999999999999999999999999: too "
       "large for a bucket index"},
      {"452533", "tile_batch: --from 452533: not a bucket of the grid"},
      // A bucket of the grid far south of the sweep, the one just west of
      // its first bucket (Bucket = -154:1, 68:6), which the first row never
      // reaches, and one the 8-degree rows pass over.
      {"0",
       "tile_batch: --from 0: a bucket the sweep never visits: it lies south "
       "of latitude 68.75, where the sweep starts (--tile builds it on its "
       "own)"},
      {"436145",
       "tile_batch: --from 436145: a bucket the sweep never visits: it lies "
       "on the sweep's first row, west of longitude -152.9, where the sweep "
       "enters that row (--tile builds it on its own)"},
      {"11392",
       "tile_batch: --from 11392: a bucket the sweep never visits: it is the "
       "4-degree bucket at longitude -180 of an 8-degree row, which the sweep "
       "starts at -176 (--tile builds it on its own)"},
  };
  useBuilder("succeed.sh");
  addElevation(kFirstTile, ".arr");
  for (const Case& c : kCases) {
    SCOPED_TRACE("--from \"" + c.index + "\"");
    const ProgramResult result = run({"--from", c.index, "work/", "out/"});
    EXPECT_EQ(result.exitStatus, kFailureStatus);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string(c.line) + "\n");
    EXPECT_FALSE(fs::exists(dir() / "builder-args"));
  }
}

// --- Keeping going past failed tiles ----------------------------------------

TEST_F(TileBatchTest, KeepGoingBuildsTheRestAndNamesEveryFailure) {
  // Four tiles from the bucket of 1305056 on, the second its neighbour to
  // the east; the second and third fail.
  const long kTiles[] = {1305056, 1321440, 3779472, 2960632};
  useBuilder("fails_if_broken.sh");
  for (const long index : kTiles) {
    const std::optional<Bucket> bucket = Bucket::fromIndex(index);
    ASSERT_TRUE(bucket) << index;
    addElevation("DEM-3/" + bucket->basePath() + "/" + std::to_string(index),
                 ".arr");
  }
  writeFile(dir() / "broken-1321440", "");
  writeFile(dir() / "broken-3779472", "");

  // --keep-going stands anywhere, as --from does.
  const ProgramResult result =
      run({"--from", "1305056", "work/", "out/", "--keep-going"});
  EXPECT_EQ(result.exitStatus, kFailureStatus);
  EXPECT_EQ(readFile(dir() / "built"), "1305056\n1321440\n3779472\n2960632\n");
  // Every bucket from there is traced, and each failed build gets its trace
  // as when it ends a run.
  EXPECT_EQ(traceCount(result.out), 21889U);
  const auto build = [](const std::string& tile, bool broken) {
    std::vector<std::string> lines = {
        "./construct work/ out/ " + tile + " > result 2>&1",
        "building tile " + tile};
    if (broken) {
      lines.push_back("elevation data of tile " + tile + " is broken");
      lines.emplace_back(kBuildFailed);
    } else {
      lines.emplace_back(kSuccess);
    }
    return lines;
  };
  std::vector<std::string> expected;
  for (const auto& [tile, broken] :
       {std::pair<const char*, bool>{"1305056", false},
        {"1321440", true},
        {"3779472", true},
        {"2960632", false}}) {
    const std::vector<std::string> lines = build(tile, broken);
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(buildLines(result.out), expected);
  // Each failure is named as it happens; the summary counts them and names
  // them, and there is nothing left to resume.
  const std::string noSuccess =
      "its report holds no success line; builder exited with status 1";
  EXPECT_EQ(buildEnds(result.err),
            (std::vector<std::string>{
                "tile_batch: tile 1305056 built in <t> (1 of 4)",
                "tile_batch: tile 1321440 failed: " + noSuccess + " (2 of 4)",
                "tile_batch: tile 3779472 failed: " + noSuccess + " (3 of 4)",
                "tile_batch: tile 2960632 built in <t> (4 of 4)"}));
  EXPECT_EQ(withoutBuildEnds(result.err),
            "tile_batch: started at bucket 1305056, 21889 buckets visited, 2 "
            "tiles built, 2 failed (1321440, 3779472)\n");

  // Once the data is mended, the same command succeeds.
  fs::remove(dir() / "broken-1321440");
  fs::remove(dir() / "broken-3779472");
  const ProgramResult mended =
      run({"--keep-going", "--from", "1305056", "work/", "out/"});
  EXPECT_EQ(mended.exitStatus, 0);
  EXPECT_EQ(withoutBuildEnds(mended.err),
            "tile_batch: started at bucket 1305056, 21889 buckets visited, 4 "
            "tiles built\n");
}

TEST_F(TileBatchTest, AStoppedRunThatKeptGoingResumesKeepingGoing) {
  useBuilder("slow_build.sh");
  addElevation(kFirstTile, ".arr");
  const std::unique_ptr<ChildProcess> run =
      start({"--keep-going", "work/", "out/"});
  ASSERT_TRUE(builderMade("started"));
  ::kill(run->pid(), SIGTERM);
  const ProgramResult result = run->finish();
  EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
  EXPECT_EQ(splitLines(result.err).back() + "\n",
            std::string("tile_batch: to resume: ") + TERRAIN_TILE_BATCH +
                " --keep-going --from 452528 work/ out/\n");
}

TEST_F(TileBatchTest, TheResumeCommandResumesBasesThatLookLikeOptions) {
  // Bases that only "--" lets through must come after it when pasted again.
  struct Case {
    const char* workBase;
    const char* outputBase;
  };
  const Case kCases[] = {{"--work/", "out/"}, {"work/", "--"}};
  useBuilder("fails_if_broken.sh");
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.workBase) + " " + c.outputBase);
    addElevation(kLastTile, ".arr", c.workBase);
    writeFile(dir() / "broken-2960632", "");
    const ProgramResult failed =
        run({"--from", kPolarIndex, "--", c.workBase, c.outputBase});
    EXPECT_EQ(failed.exitStatus, kFailureStatus);
    const std::string mark = "tile_batch: to resume: ";
    const std::vector<std::string> notes = splitLines(failed.err);
    ASSERT_FALSE(notes.empty());
    ASSERT_EQ(notes.back().rfind(mark, 0), 0U) << notes.back();

    fs::remove(dir() / "broken-2960632");
    fs::remove(dir() / "built");
    const ProgramResult resumed = testing_support::runProgram(
        {"/bin/sh", "-c", notes.back().substr(mark.size())}, dir());
    EXPECT_EQ(resumed.exitStatus, 0) << resumed.err;
    EXPECT_EQ(readFile(dir() / "built"), "2960632\n");
  }
}

}  // namespace
}  // namespace terrain
