// The sweep's own behaviour, end to end: what it traces, probes, builds and
// prints, how it ends, and how --from and --keep-going pick up or go past a
// failed tile. Each test drives the real program in a temporary directory,
// with small shell scripts standing in for the tile builder.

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
#include "tests/support/text_patterns.hpp"
#include "tests/tile_batch_fixture.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::buildEnds;
using testing_support::buildLines;
using testing_support::ChildProcess;
using testing_support::joinLines;
using testing_support::kBuilderPatience;
using testing_support::LaunchOptions;
using testing_support::Pattern;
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
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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
    EXPECT_EQ(result.exitStatus, c.lost.exitStatus(kTileBatchFailure));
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
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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

TEST_F(TileBatchTest, AWorkBaseMissingItsSlashIsRefusedWithTheFix) {
  const std::string refusal =
      "tile_batch: work base work lacks its trailing /: the elevation files "
      "are in work/DEM-3, not workDEM-3; give the work base as work/\n";
  // Each form of the command line, with the work base missing its slash.
  const std::vector<std::string> kCases[] = {
      {"work", "out/"},
      {"--list", "work", "out/"},
      {"--tile", kFirstIndex, "work", "out/"},
      {"--keep-going", "--from", kPolarIndex, "work", "out/"},
  };
  useBuilder("succeed.sh");
  addElevation(kFirstTile, ".arr");
  for (const std::vector<std::string>& args : kCases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal);
    EXPECT_FALSE(fs::exists(dir() / "builder-args"));
  }
  // Where workDEM-3 is the tree meant, the work base is taken as given.
  addElevation(kLastTile, ".arr", "work");
  const ProgramResult joined = run({"--from", kPolarIndex, "work", "out/"});
  EXPECT_EQ(joined.exitStatus, 0);
  EXPECT_EQ(
      buildLines(joined.out),
      (std::vector<std::string>{"./construct work out/ 2960632 > result 2>&1",
                                "building tile 2960632", kSuccess}));
}

TEST_F(TileBatchTest, ASweepToItsEndNamesTheTilesItNeverVisits) {
  useBuilder("succeed.sh");
  addElevation(kLastTile, ".arr");
  // West of the first row's start, and the 8-degree rows' bucket at -180.
  addElevation("DEM-3/w160n60/w160n68/337840", ".arr");
  addElevation("DEM-3/w180n80/w180n88/11392", ".arr.gz");
  const std::string named =
      "tile_batch: 2 tiles with elevation data lie in buckets the sweep "
      "never visits, not built: 337840 11392; build each with --tile "
      "<index>\ntile_batch: to build them: " +
      std::string(TERRAIN_TILE_BATCH) +
      " --keep-going --tile 337840 --tile 11392 work/ out/\n";
  const ProgramResult swept = run({"--from", kPolarIndex, "work/", "out/"});
  EXPECT_EQ(swept.exitStatus, 0);
  EXPECT_EQ(withoutBuildEnds(swept.err),
            "tile_batch: started at bucket 2960576, 8 buckets visited, 1 tile "
            "built\n" +
                named);
  // A run that stops short says how to resume instead, and --tile builds
  // only its own tile.
  useBuilder("fail.sh");
  const ProgramResult failed = run({"--from", kPolarIndex, "work/", "out/"});
  EXPECT_EQ(failed.exitStatus, kTileBatchFailure);
  EXPECT_EQ(withoutBuildEnds(failed.err).find("never visits"),
            std::string::npos);
  const ProgramResult kept =
      run({"--keep-going", "--from", kPolarIndex, "work/", "out/"});
  EXPECT_EQ(kept.exitStatus, kTileBatchFailure);
  const std::vector<std::string> keptLines =
      splitLines(withoutBuildEnds(kept.err));
  ASSERT_GE(keptLines.size(), 2U);
  EXPECT_EQ(joinLines({keptLines.end() - 2, keptLines.end()}), named);
  useBuilder("succeed.sh");
  const ProgramResult one = run({"--tile", "2960632", "work/", "out/"});
  EXPECT_EQ(one.exitStatus, 0);
  EXPECT_EQ(withoutBuildEnds(one.err).find("never visits"), std::string::npos);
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
  EXPECT_EQ(lost.exitStatus, kTileBatchFailure);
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
  // Drawn as the build started: the tiles counted, the time it started and
  // the tile; no estimate before the first build has ended.
  const Pattern building(
      "tile 1 of 1 \u00b7 bucket 1 of 67994 \u00b7 0:00:0[0-9] \u00b7 "
      "building 452528");
  const auto showsBuild = [&terminal, &building] {
    const std::vector<std::string> screen = terminalScreen(terminal.output());
    return !screen.empty() && building.matchesWhole(screen.back());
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
  EXPECT_EQ(failed.exitStatus, kTileBatchFailure);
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
      // Fields the index holds but the globe has not: latitude 92, and
      // column 1 east of longitude 180.
      {"11680", "tile_batch: --from 11680: not a bucket of the grid"},
      {"5904001", "tile_batch: --from 5904001: not a bucket of the grid"},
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
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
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
  const std::string rebuild = std::string(TERRAIN_TILE_BATCH) +
                              " --keep-going --tile 1321440 --tile 3779472 "
                              "work/ out/";
  EXPECT_EQ(withoutBuildEnds(result.err),
            "tile_batch: started at bucket 1305056, 21889 buckets visited, 2 "
            "tiles built, 2 failed (1321440, 3779472)\n"
            "tile_batch: to rebuild the failed tiles: " +
                rebuild + "\n");

  // Once the data is mended, the command named rebuilds the failed tiles
  // alone, and the same command succeeds.
  fs::remove(dir() / "broken-1321440");
  fs::remove(dir() / "broken-3779472");
  fs::remove(dir() / "built");
  EXPECT_EQ(
      testing_support::runProgram({"/bin/sh", "-c", rebuild}, dir()).exitStatus,
      0);
  EXPECT_EQ(readFile(dir() / "built"), "1321440\n3779472\n");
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

TEST_F(TileBatchTest, TheCommandsNamedAfterAStopFinishTheJob) {
  // Three tiles of the polar row: the first fails, a stop comes during the
  // second's build. Pasted in order once the cause is mended, the commands
  // the run names build the failed tile and the rest, and nothing twice.
  const char* const kTiles[] = {"2960576", "2960584", "2960632"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* rest;  // the line that goes on from the stop
  };
  const std::string program = TERRAIN_TILE_BATCH;
  const Case kCases[] = {
      {"a sweep",
       {"--keep-going", "--from", "2960576", "work/", "out/"},
       "to resume: "},
      {"--tile indices",
       {"--keep-going", "--tile", "2960576", "--tile", "2960584", "--tile",
        "2960632", "work/", "out/"},
       "to build the rest: "},
  };
  const std::string rests[] = {
      program + " --keep-going --from 2960584 work/ out/",
      program + " --keep-going --tile 2960584 --tile 2960632 work/ out/"};
  for (std::size_t row = 0; row < std::size(kCases); ++row) {
    const Case& c = kCases[row];
    SCOPED_TRACE(c.name);
    reset();
    writeFile(dir() / "construct",
              "#!/bin/sh\n"
              "echo \"$3\" >> built\n"
              "if [ -e \"broken-$3\" ]; then exit 1; fi\n"
              "if [ -e \"stall-$3\" ]; then\n"
              "  : > started; i=0\n"
              "  while [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done\n"
              "fi\n"
              "echo '[Finished successfully]'\n");
    fs::permissions(dir() / "construct", fs::perms::owner_all);
    for (const char* tile : kTiles) addElevation(tilePath(tile), ".arr");
    writeFile(dir() / "broken-2960576", "");
    writeFile(dir() / "stall-2960584", "");
    const std::unique_ptr<ChildProcess> stopped = start(c.args);
    ASSERT_TRUE(builderMade("started"));
    ::kill(stopped->pid(), SIGTERM);
    const ProgramResult result = stopped->finish();
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    const std::vector<std::string> lines = splitLines(result.err);
    ASSERT_GE(lines.size(), 2U);
    const std::string rebuild = program + " --tile 2960576 work/ out/";
    EXPECT_EQ(lines[lines.size() - 2],
              "tile_batch: to rebuild the failed tile: " + rebuild);
    EXPECT_EQ(lines.back(), "tile_batch: " + std::string(c.rest) + rests[row]);

    fs::remove(dir() / "broken-2960576");
    fs::remove(dir() / "stall-2960584");
    fs::remove(dir() / "built");
    for (const std::string& command : {rebuild, rests[row]}) {
      EXPECT_EQ(testing_support::runProgram({"/bin/sh", "-c", command}, dir())
                    .exitStatus,
                0)
          << command;
    }
    EXPECT_EQ(readFile(dir() / "built"), "2960576\n2960584\n2960632\n");
  }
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
    EXPECT_EQ(failed.exitStatus, kTileBatchFailure);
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
