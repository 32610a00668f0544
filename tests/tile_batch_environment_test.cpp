// How a run holds up in what surrounds it rather than in what it is asked:
// a work tree of symbolic links, a second run in the same directory,
// signals from outside, a terminal shared with the builder, options where
// users put them, and the shells its printed commands are pasted into.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bucket/bucket.hpp"
#include "posix/descriptor.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/instance_name.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tests/support/text_patterns.hpp"
#include "tests/tile_batch_fixture.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
using testing_support::buildLines;
using testing_support::ChildProcess;
using testing_support::kBuilderPatience;
using testing_support::LaunchOptions;
using testing_support::Pattern;
using testing_support::ProgramResult;
using testing_support::PseudoTerminal;
using testing_support::readFile;
using testing_support::recordedArgv;
using testing_support::resumeLine;
using testing_support::splitLines;
using testing_support::stoppedInFirstBuild;
using testing_support::terminalScreen;
using testing_support::tilePath;
using testing_support::waitUntil;
using testing_support::withoutBuildEnds;
using testing_support::writeFile;

constexpr const char* kLastIndex = "2960632";
// The interpreter of the builders that count each delivery of a signal.
constexpr const char* kPerl = "/usr/bin/perl";
constexpr const char* kFirstTileFailed =
    "tile_batch: 1 bucket visited, 0 tiles built, tile 452528 ";

// The interactive shell of the tests of job control.
constexpr const char* kBash = "/bin/bash";

// Returns "" when the program `path` is installed; otherwise why it is
// not, naming the Debian package, after failing the test on CI, whose
// .ci/run installs it.
std::string missingTool(const char* path, const char* package) {
  if (fs::exists(path)) return "";
  if (std::getenv("CI") != nullptr) {
    ADD_FAILURE() << path << " not found; .ci/run installs " << package;
  }
  return std::string(path) + " not found (Debian package " + package + ")";
}

// A run directory whose builder a test may also write itself.
class TileBatchEnvironmentTest : public testing_support::TileBatchTest {
 protected:
  // Starts an interactive bash on `terminal`, as a person's console, and
  // has it run the default sweep as its foreground job, the trace in
  // ./trace.
  std::unique_ptr<ChildProcess> sweepUnderBash(
      const PseudoTerminal& terminal) const {
    LaunchOptions options;
    options.in = LaunchOptions::Input::kTerminal;
    options.err = LaunchOptions::Errors::kTerminal;
    options.terminal = &terminal;
    auto shell = std::make_unique<ChildProcess>(
        std::vector<std::string>{kBash, "--norc", "--noprofile", "-i"}, dir(),
        options);
    terminal.type(std::string(TERRAIN_TILE_BATCH) + " work/ out/ > trace\n");
    return shell;
  }

  // Starts tile_batch in a process group of its own, building the first
  // tile with the builder that records the signals it gets in ./signals.
  std::unique_ptr<ChildProcess> startSignalCountingBuild() {
    useBuilder("count_signals.pl");
    addElevation(kFirstTile, ".arr");
    LaunchOptions options;
    options.ownProcessGroup = true;
    return start({"--tile", kFirstIndex, "work/", "out/"}, options);
  }

  // Writes `script` as ./construct.
  void writeBuilder(const std::string& script) const {
    writeFile(dir() / "construct", script);
    fs::permissions(dir() / "construct", fs::perms::owner_all);
  }
};

// Returns the last two lines of `text`, the summary and the line naming
// the command that resumes the run.
std::string lastTwoLines(const std::string& text) {
  const std::vector<std::string> lines = splitLines(text);
  if (lines.size() < 2) return text;
  return lines[lines.size() - 2] + "\n" + lines.back() + "\n";
}

// --- Symbolic links into storage that is not mounted ------------------------

TEST_F(TileBatchEnvironmentTest, ADanglingLinkIsACheckThatFailedNotNoData) {
  const std::string tile = std::string("work/") + kFirstTile;
  struct Case {
    std::string link;    // the name made a link, from the run directory
    const char* target;  // where it leads, from the run directory
    bool builds;
  };
  const Case kCases[] = {
      {tile + ".arr", "volume/452528.arr", false},
      {tile + ".arr.gz", "volume/452528.arr.gz", false},
      // The volume may be linked in as the whole tree.
      {"work/DEM-3", "volume/DEM-3", false},
      {"work", "volume/work", false},
      // Or as one chunk of it, 10 degrees or 1 degree.
      {"work/DEM-3/w160n60", "volume/w160n60", false},
      {"work/DEM-3/w160n60/w153n68", "volume/w153n68", false},
      {tile + ".arr", "real/DEM-3/w160n60/w153n68/452528.arr", true},
      {"work/DEM-3", "real/DEM-3", true},
      {"work/DEM-3/w160n60", "real/DEM-3/w160n60", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.link + " -> " + c.target);
    reset();
    useBuilder("echo_tile.sh");
    writeFile(dir() / "real/DEM-3/w160n60/w153n68/452528.arr", "");
    const fs::path link = dir() / c.link;
    fs::create_directories(link.parent_path());
    fs::create_symlink(dir() / c.target, link);
    // Only the first bucket's files: the run ends by its verdict or builds
    // exactly one tile.
    const ProgramResult result = run({"work/", "out/"});
    if (c.builds) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(
          buildLines(result.out),
          (std::vector<std::string>{kFirstCommand, "tile 452528", kSuccess}));
      continue;
    }
    const std::string why = "Cannot check " + c.link +
                            ": symbolic link whose target is missing (No "
                            "such file or directory)";
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
    EXPECT_EQ(splitLines(result.out),
              (std::vector<std::string>{kFirstTrace, why, kBuildFailed}));
    EXPECT_EQ(lastTwoLines(result.err), std::string(kFirstTileFailed) +
                                            "could not be checked: " + why +
                                            "\n" + resumeLine("452528"));
    EXPECT_FALSE(fs::exists(dir() / "result")) << "a build was started";
    // A listing stops there too, rather than leave the tiles out.
    const ProgramResult list = run({"--list", "work/", "out/"});
    EXPECT_EQ(list.exitStatus, kTileBatchFailure);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(splitLines(list.err).back(), why);
  }
}

// --- Two runs in one directory ----------------------------------------------

TEST_F(TileBatchEnvironmentTest, TwoRunsInOneDirectoryEachJudgeTheirOwnBuilds) {
  constexpr int kRounds = 3;
  // Every bucket of the rows 87:5 to 87:7, 4 degrees wide: 270 tiles, and
  // after them the sweep's last 368 buckets.
  constexpr int kLatitude = 87;
  constexpr int kFirstRow = 5;
  constexpr int kRowsPerDegree = Bucket::kRowsPerDegree;
  constexpr double kWidth = 4;
  constexpr int kBucketsInRow = 90;
  constexpr std::size_t kBucketsVisited = 638;
  std::vector<Bucket> tiles;
  for (int y = kFirstRow; y < kRowsPerDegree; ++y) {
    for (int column = 0; column < kBucketsInRow; ++column) {
      tiles.emplace_back(-180 + (column + 0.5) * kWidth,
                         kLatitude + (y + 0.5) / kRowsPerDegree);
      addElevation(testing_support::tilePath(tiles.back()), ".arr");
    }
  }
  ASSERT_EQ(tiles.front().width(), kWidth);
  const std::size_t kTiles = tiles.size();
  const std::vector<std::string> args = {"--from", tiles.front().indexString(),
                                         "work/", "out/"};
  useBuilder("echo_tile.sh");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::unique_ptr<ChildProcess> first = start(args);
    const std::unique_ptr<ChildProcess> second = start(args);
    for (const ProgramResult& result : {first->finish(), second->finish()}) {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(withoutBuildEnds(result.err),
                "tile_batch: started at bucket " + args[1] + ", " +
                    std::to_string(kBucketsVisited) + " buckets visited, " +
                    std::to_string(kTiles) + " tiles built\n");
      // Every build is judged by its own report: the tile it names is the
      // tile of the command before it.
      const std::vector<std::string> lines = buildLines(result.out);
      ASSERT_EQ(lines.size(), 3 * kTiles);
      for (std::size_t i = 0; i < lines.size(); i += 3) {
        const std::string tile =
            lines[i].substr(std::string("./construct work/ out/ ").size(),
                            lines[i].find(" > ") -
                                std::string("./construct work/ out/ ").size());
        ASSERT_EQ(lines[i + 1], "tile " + tile) << "line " << i;
        ASSERT_EQ(lines[i + 2], kSuccess) << "line " << i;
      }
    }
  }
}

// --- Signals from outside ---------------------------------------------------

// A signal that ends tile_batch, sent to it from outside during a build.
struct EndingSignalCase {
  const char* name;
  int signal;
  const char* recorded;  // as the builder's trap names it
};

void PrintTo(const EndingSignalCase& c, std::ostream* os) { *os << c.name; }

// Returns the ending signals a run is tested with; the real-time ones are
// numbered by the system at run time, so the rows cannot be constants.
std::vector<EndingSignalCase> endingSignalCases() {
  return {
      {"SIGQUIT", SIGQUIT, "QUIT\n"},
      {"SIGUSR1", SIGUSR1, "USR1\n"},
      {"SIGALRM", SIGALRM, "ALRM\n"},
      {"SIGVTALRM", SIGVTALRM, "VTALRM\n"},
      {"SIGRTMIN+1", SIGRTMIN + 1, "RTMIN+1\n"},
      {"SIGRTMAX", SIGRTMAX, "RTMAX\n"},
  };
}

// Each signal is a test of its own, in a directory of its own, so that the
// rows wait on their builders side by side.
class TileBatchEnvironmentSignalTest
    : public TileBatchEnvironmentTest,
      public testing::WithParamInterface<EndingSignalCase> {};

TEST_P(TileBatchEnvironmentSignalTest,
       EveryEndingSignalDuringABuildWaitsForTheBuilder) {
  const EndingSignalCase& c = GetParam();
  useBuilder("slow_build.sh");
  addElevation(kFirstTile, ".arr");
  const std::unique_ptr<ChildProcess> run = start({"work/", "out/"});
  ASSERT_TRUE(builderMade("started"));
  ::kill(run->pid(), c.signal);
  const ProgramResult result = run->finish();
  EXPECT_EQ(result.exitStatus, 128 + c.signal);
  EXPECT_EQ(readFile(dir() / "signals"), c.recorded);
  // tile_batch ended only after its builder had.
  EXPECT_TRUE(fs::exists(dir() / "ended"));
  EXPECT_EQ(splitLines(result.out),
            (std::vector<std::string>{kFirstTrace, kFirstCommand}));
  EXPECT_EQ(result.err, stoppedInFirstBuild(c.name) + resumeLine("452528"));
}

INSTANTIATE_TEST_SUITE_P(
    EndingSignals, TileBatchEnvironmentSignalTest,
    testing::ValuesIn(endingSignalCases()),
    [](const testing::TestParamInfo<EndingSignalCase>& row) {
      return testing_support::instanceName(row.param.name);
    });

TEST_F(TileBatchEnvironmentTest,
       ASignalTheKernelSendsTileBatchAloneReachesTheBuilderOnce) {
  struct Case {
    const char* what;
    const char* name;
    int signal;
    const char* recorded;  // as the builder's trap names it
    // Started as the leader of a terminal's session, which then hangs up
    // mid-build, as a run started by ssh -t does when the connection drops;
    // otherwise under an alarm set before exec, as a batch system's time
    // limit is, ringing once the builder is well started.
    bool hangUp;
  };
  const Case kCases[] = {
      {"an alarm", "SIGALRM", SIGALRM, "ALRM\n", false},
      {"a hang-up of the terminal it leads", "SIGHUP", SIGHUP, "HUP\n", true},
  };
  if (const std::string why = missingTool(kPerl, "perl"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // The one tile's build starts at once, well before the alarm rings.
  const std::vector<std::string> kArgs = {"--tile", "452528", "work/", "out/"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    reset();
    useBuilder("slow_build.sh");
    addElevation(kFirstTile, ".arr");
    PseudoTerminal terminal;
    std::unique_ptr<ChildProcess> run;
    if (c.hangUp) {
      LaunchOptions options;
      options.in = LaunchOptions::Input::kTerminal;
      options.terminal = &terminal;
      run = start(kArgs, options);
    } else {
      std::vector<std::string> args = {kPerl, "-e", "alarm 2; exec @ARGV"};
      const std::vector<std::string> tileBatch = argv(kArgs);
      args.insert(args.end(), tileBatch.begin(), tileBatch.end());
      run = std::make_unique<ChildProcess>(args, dir());
    }
    ASSERT_TRUE(builderMade("started"));
    if (c.hangUp) terminal.hangUp();
    const ProgramResult result = run->finish();
    EXPECT_EQ(result.exitStatus, 128 + c.signal);
    // Once: passed on by tile_batch, and not sent to the builder as well.
    EXPECT_EQ(readFile(dir() / "signals"), c.recorded);
    EXPECT_TRUE(fs::exists(dir() / "ended"));
    EXPECT_EQ(splitLines(result.out),
              (std::vector<std::string>{kFirstTrace, kFirstCommand}));
    const std::string summary = stoppedInFirstBuild(c.name);
    EXPECT_EQ(result.err.substr(0, summary.size()), summary);
  }
}

TEST_F(TileBatchEnvironmentTest, AStopBetweenBuildsEndsWithTheSummary) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case kCases[] = {
      {"SIGINT", SIGINT},
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    fs::create_directories(dir() / "work/DEM-3");
    PseudoTerminal terminal;
    LaunchOptions options;
    options.out = LaunchOptions::Output::kPipe;
    options.err = LaunchOptions::Errors::kTerminal;
    options.terminal = &terminal;
    const std::unique_ptr<ChildProcess> run = start({"work/", "out/"}, options);
    // The pipe holds the run back to a few thousand buckets ahead.
    ASSERT_EQ(run->readLine(), kFirstTrace);
    ::kill(run->pid(), c.signal);
    const auto drain = [&terminal] { terminal.output(); };
    const ProgramResult result = run->finish(drain);
    EXPECT_EQ(result.exitStatus, 128 + c.signal);
    const std::vector<std::string> trace = splitLines(result.out);
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back(), kLastTrace);
    // The progress line is gone; the summary stands in its place and names
    // the last bucket traced, and then the command that goes on from the
    // next.
    const std::vector<std::string> screen = terminalScreen(terminal.output());
    ASSERT_EQ(screen.size(), 2U);
    const std::string& summary = screen[0];
    const std::string visited =
        std::to_string(trace.size()) +
        (trace.size() == 1 ? " bucket visited" : " buckets visited");
    EXPECT_EQ(summary.rfind("tile_batch: " + visited +
                                ", 0 tiles built, stopped by " + c.name +
                                " at bucket ",
                            0),
              0U)
        << summary;
    const std::string resume = "tile_batch: to resume: ";
    ASSERT_EQ(screen[1].rfind(resume, 0), 0U) << screen[1];
    if (c.signal != SIGINT) continue;
    // Pasted into a shell, it does the rest: the two runs trace the whole
    // sweep, each bucket once.
    const ProgramResult rest = testing_support::runProgram(
        {"/bin/sh", "-c", screen[1].substr(resume.size())}, dir());
    EXPECT_EQ(rest.exitStatus, 0) << rest.err;
    EXPECT_EQ(trace.size() + splitLines(rest.out).size(), 67994U);
    EXPECT_EQ(splitLines(rest.out).back(), kLastTrace);
  }
}

// --- A terminal shared with the builder -------------------------------------

// What the prompt_on_terminal.sh builder asks on the terminal.
constexpr const char* kPrompt = "Passphrase: ";

// Gives the terminal `path` a width of `columns`.
void setColumns(const std::string& path, unsigned short columns) {
  const posix::Descriptor terminal =
      testing_support::openFile(path, O_RDWR | O_NOCTTY);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  ASSERT_EQ(::ioctl(terminal.get(), TIOCSWINSZ, &size), 0);
}

// Returns how many columns the UTF-8 `text` takes, one a character.
std::size_t columnsOf(const std::string& text) {
  constexpr unsigned char kContinuationMask = 0xc0;
  constexpr unsigned char kContinuation = 0x80;
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [&](char byte) {
        return (static_cast<unsigned char>(byte) & kContinuationMask) !=
               kContinuation;
      }));
}

TEST_F(TileBatchEnvironmentTest, ASignalToTheRunsGroupReachesTheBuilderOnce) {
  // As a shell signals its jobs on a hang-up, and supervisors stop what
  // they started. The builder, in a group of its own, has it only from
  // tile_batch; a real-time signal, which the system queues rather than
  // merges, would show a second copy for certain.
  struct Case {
    const char* name;
    int signal;
    const char* recorded;  // as the builder's handler names it
  };
  const Case kCases[] = {
      {"SIGTERM", SIGTERM, "TERM\n"},    {"SIGHUP", SIGHUP, "HUP\n"},
      {"SIGINT", SIGINT, "INT\n"},       {"SIGUSR1", SIGUSR1, "USR1\n"},
      {"SIGRTMIN", SIGRTMIN, "RTMIN\n"},
  };
  if (const std::string why = missingTool(kPerl, "perl"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    const std::unique_ptr<ChildProcess> run = startSignalCountingBuild();
    ASSERT_TRUE(builderMade("started"));
    ::kill(-run->pid(), c.signal);
    const ProgramResult result = run->finish();
    EXPECT_EQ(result.exitStatus, 128 + c.signal);
    EXPECT_EQ(readFile(dir() / "signals"), c.recorded);
    EXPECT_TRUE(fs::exists(dir() / "ended"));
  }
}

// Returns true once the process `pid` has ended: gone, or a zombie that
// only its parent's wait still keeps.
bool processEnded(pid_t pid) {
  const std::string stat =
      readFile(fs::path("/proc") / std::to_string(pid) / "stat");
  const std::size_t state = stat.rfind(')');
  return stat.empty() ||
         (state != std::string::npos && stat.compare(state, 3, ") Z") == 0);
}

TEST_F(TileBatchEnvironmentTest, ASigkillOfTheRunLeavesNoBuilder) {
  if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << "no /proc";
  if (const std::string why = missingTool(kPerl, "perl"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // What no program can catch, sent to tile_batch alone or to its group.
  for (const bool toGroup : {false, true}) {
    SCOPED_TRACE(toGroup ? "to the group" : "to tile_batch");
    reset();
    const std::unique_ptr<ChildProcess> run = startSignalCountingBuild();
    ASSERT_TRUE(builderMade("started"));
    const pid_t builder =
        static_cast<pid_t>(std::stol(readFile(dir() / "builder-pid")));
    ASSERT_FALSE(processEnded(builder));
    ::kill(toGroup ? -run->pid() : run->pid(), SIGKILL);
    EXPECT_EQ(run->finish().exitStatus, 128 + SIGKILL);
    EXPECT_TRUE(waitUntil([builder] { return processEnded(builder); },
                          kBuilderPatience))
        << "the builder runs on";
    EXPECT_FALSE(fs::exists(dir() / "ended"));
  }
}

TEST_F(TileBatchEnvironmentTest, ASigpipeOfItsOwnWriteIsNeverPassedOn) {
  // Standard error is a pipe nobody reads: the line tile_batch writes as
  // the signal comes raises SIGPIPE, in tile_batch, which is no signal
  // for the builder.
  if (const std::string why = missingTool(kPerl, "perl"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  useBuilder("count_signals.pl");
  addElevation(kFirstTile, ".arr");
  LaunchOptions options;
  options.err = LaunchOptions::Errors::kBrokenPipe;
  const std::unique_ptr<ChildProcess> run = start({"work/", "out/"}, options);
  ASSERT_TRUE(builderMade("started"));
  ::kill(run->pid(), SIGTERM);
  const ProgramResult result = run->finish();
  EXPECT_TRUE(fs::exists(dir() / "ended"));
  EXPECT_EQ(readFile(dir() / "signals"), "TERM\n");
  EXPECT_TRUE(result.exitStatus == 128 + SIGTERM ||
              result.exitStatus == 128 + SIGPIPE)
      << result.exitStatus;
}

TEST_F(TileBatchEnvironmentTest, AHangUpUnderAnInteractiveShellReachesItOnce) {
  // bash passes the hang-up on to its jobs, and once bash has gone the
  // terminal signals its foreground group too: two hang-ups for
  // tile_batch, one for the builder.
  if (const std::string why = missingTool(kBash, "bash"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (const std::string why = missingTool(kPerl, "perl"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  useBuilder("count_signals.pl");
  addElevation(kFirstTile, ".arr");
  PseudoTerminal terminal;
  const std::unique_ptr<ChildProcess> shell = sweepUnderBash(terminal);
  const auto drain = [&terminal] { terminal.output(); };
  ASSERT_TRUE(builderMade("started", drain));
  terminal.hangUp();
  shell->finish();
  ASSERT_TRUE(builderMade("ended"));
  // Room for a second hang-up to be recorded, were it sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(readFile(dir() / "signals"), "HUP\n");
}

// Returns the state letter /proc gives the process `pid` ('S', 'T' for
// stopped, ...), or 0 when it cannot be read.
char processState(pid_t pid) {
  const std::string stat =
      readFile(fs::path("/proc") / std::to_string(pid) / "stat");
  const std::size_t end = stat.rfind(") ");
  return end == std::string::npos ? '\0' : stat[end + 2];
}

// Returns the process id of the parent of `pid`, or 0 when it cannot be
// read.
pid_t parentOf(pid_t pid) {
  const std::string stat =
      readFile(fs::path("/proc") / std::to_string(pid) / "stat");
  const std::size_t end = stat.rfind(") ");
  if (end == std::string::npos) return 0;
  return static_cast<pid_t>(std::strtol(stat.c_str() + end + 4, nullptr, 10));
}

// Returns true when the builder `builder` stands stopped: stopped itself,
// or waiting, as a shell that starts a command with vfork does, on a child
// that the stop caught before the child's exec, which leaves the shell in
// its uninterruptible wait rather than stopped.
bool builderStopped(pid_t builder) {
  const char state = processState(builder);
  if (state == 'T') return true;
  if (state != 'D') return false;
  std::error_code error;
  return std::any_of(
      fs::directory_iterator("/proc", error), fs::directory_iterator(),
      [builder](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
          return false;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        return parentOf(pid) == builder && processState(pid) == 'T';
      });
}

TEST_F(TileBatchEnvironmentTest, CtrlZStopsTheRunWithItsBuilderAndFgGoesOn) {
  if (const std::string why = missingTool(kBash, "bash"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << "no /proc";
  useBuilder("slow_build.sh");
  addElevation(kFirstTile, ".arr");
  PseudoTerminal terminal;
  const std::unique_ptr<ChildProcess> shell = sweepUnderBash(terminal);
  const auto drain = [&terminal] { terminal.output(); };
  ASSERT_TRUE(builderMade("started", drain));
  const pid_t builder =
      static_cast<pid_t>(std::stol(readFile(dir() / "builder-pid")));
  terminal.type("\x1a");
  EXPECT_TRUE(waitUntil([builder] { return builderStopped(builder); },
                        kBuilderPatience, drain))
      << "the builder runs on while its run is stopped";
  terminal.type("fg\n");
  EXPECT_TRUE(waitUntil([builder] { return !builderStopped(builder); },
                        kBuilderPatience, drain))
      << "the builder stays stopped after fg";
  writeFile(dir() / "go", "");
  ASSERT_TRUE(builderMade("ended", drain));
  terminal.type("echo status=$? > status; exit\n");
  shell->finish(drain);
  EXPECT_EQ(readFile(dir() / "status"), "status=0\n");
  EXPECT_EQ(readFile(dir() / "signals"), "");
}

TEST_F(TileBatchEnvironmentTest, ABuilderPromptingOnTheTerminalKeepsIt) {
  constexpr unsigned short kColumns = 40;
  useBuilder("prompt_on_terminal.sh");
  addElevation(kFirstTile, ".arr");
  PseudoTerminal terminal;
  ASSERT_NO_FATAL_FAILURE(setColumns(terminal.path(), kColumns));
  const std::unique_ptr<ChildProcess> run = startOnTerminal(terminal);
  const auto prompted = [&terminal] {
    return terminal.output().find(kPrompt) != std::string::npos;
  };
  ASSERT_TRUE(waitUntil(prompted, kBuilderPatience));
  // Well past the progress line's redraw interval, nothing but the prompt
  // stands after it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string& shown = terminal.output();
  EXPECT_EQ(shown.substr(shown.find(kPrompt)), kPrompt);
  terminal.type("secret\n");
  const auto drain = [&terminal] { terminal.output(); };
  const ProgramResult result = run->finish(drain);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir() / "answered"), "secret\n");
  // Every drawing of the progress line, between returns and line ends and
  // up to the prompt that follows it on its row, fits the terminal with its
  // last column to spare.
  std::string drawing;
  std::size_t drawings = 0;
  for (const char byte : terminal.output()) {
    if (byte != '\r' && byte != '\n') {
      drawing += byte;
      continue;
    }
    drawing.resize(std::min(drawing.size(), drawing.find(kPrompt)));
    // The parts of a progress line stand apart by middle dots.
    if (drawing.find("\u00b7") != std::string::npos) {
      EXPECT_LT(columnsOf(drawing), kColumns) << drawing;
      ++drawings;
    }
    drawing.clear();
  }
  EXPECT_GT(drawings, 0U);
}

// --- Options where users put them -------------------------------------------

TEST_F(TileBatchEnvironmentTest, OptionsAreFoundWhereverTheyStand) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    const char* firstLine;  // of standard output
    const char* err;        // what standard error starts with
  };
  const std::string usage = std::string("Usage: ") + TERRAIN_TILE_BATCH +
                            " <work_base> <output_base>";
  const Case kCases[] = {
      {"--from first",
       {"--from", kLastIndex, "work/", "out/"},
       0,
       kLastTrace,
       "tile_batch: started at bucket 2960632"},
      {"--from last",
       {"work/", "out/", "--from", kLastIndex},
       0,
       kLastTrace,
       "tile_batch: started at bucket 2960632"},
      {"--from between",
       {"work/", "--from", kLastIndex, "out/"},
       0,
       kLastTrace,
       "tile_batch: started at bucket 2960632"},
      {"--help first, whatever follows",
       {"--help", "work/", "out/"},
       0,
       usage.c_str(),
       ""},
      {"--version first, whatever follows",
       {"--version", "--help"},
       0,
       "tile_batch ",
       ""},
      {"extra arguments",
       {"--from", kLastIndex, "work/", "out/", "more", "--help"},
       0,
       kLastTrace,
       "tile_batch: ignoring extra argument more\n"
       "tile_batch: ignoring extra argument --help\n"},
      {"an extra argument holding a line end",
       {"work/", "out/", "--from", kLastIndex, "a\nb"},
       0,
       kLastTrace,
       "tile_batch: ignoring extra argument $'a\\nb'\n"},
  };
  fs::create_directories(dir() / "work/DEM-3");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    const std::vector<std::string> lines = splitLines(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(c.firstLine, 0), 0U) << lines[0];
    EXPECT_EQ(result.err.rfind(c.err, 0), 0U) << result.err;
  }

  // A directory named like the option is reached through its path.
  useBuilder("echo_tile.sh");
  addElevation(kFirstTile, ".arr", "--from/");
  const ProgramResult result = run({"./--from/", "out/"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(buildLines(result.out),
            (std::vector<std::string>{
                "./construct ./--from/ out/ 452528 > result 2>&1",
                "tile 452528", kSuccess}));
}

TEST_F(TileBatchEnvironmentTest, TheUsageShowsAControlCharacterInItsName) {
  // The name the program was started under is the caller's: started through
  // a link whose name holds a terminal escape, the usage line shows it.
  const std::string name = "tb\x1b]0;owned\x07";
  fs::create_symlink(TERRAIN_TILE_BATCH, dir() / name);
  const std::string shown =
      "$'" + (dir() / "tb").string() + "\\x1b]0;owned\\x07'";
  for (const char* option : {"", "--help"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> argv = {(dir() / name).string()};
    if (*option != '\0') argv.emplace_back(option);
    const ProgramResult result = testing_support::runProgram(argv, dir());
    EXPECT_EQ(result.exitStatus, *option != '\0' ? 0 : kTileBatchFailure);
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_EQ(splitLines(result.out).at(0),
              "Usage: " + shown + " <work_base> <output_base>");
  }
}

TEST_F(TileBatchEnvironmentTest, AMessageShowsAC1ControlEscaped) {
  // CSI (U+009B) clears the screen of a terminal emulator that takes C1
  // controls; quoted in the message, it shows as the bytes it is.
  const ProgramResult result = run({"--tile",
                                    "x\xc2\x9b"
                                    "2J",
                                    "work/", "out/"});
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
  EXPECT_EQ(result.err.find('\x9b'), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("$'x\\xc2\\x9b'$'2J'"), std::string::npos)
      << result.err;
}

// --- The summary says why ---------------------------------------------------

TEST_F(TileBatchEnvironmentTest, TheSummaryOfAFailedRunSaysWhy) {
  struct Case {
    const char* name;
    const char* builder;  // the script, or nullptr for no ./construct
    const char* reason;   // what the summary says after "failed: "
  };
  const Case kCases[] = {
      {"no builder", nullptr,
       "Cannot start builder ./construct: No such file or directory"},
      {"a missing interpreter", "#!/nonexistent/sh\necho hi\n",
       "Cannot start builder ./construct: interpreter /nonexistent/sh not "
       "found"},
      {"an exit status", "#!/bin/sh\necho building\nexit 3\n",
       "its report holds no success line; builder exited with status 3"},
      {"success status, no success line", "#!/bin/sh\necho built\n",
       "its report holds no success line; builder exited with status 0"},
      {"killed", "#!/bin/sh\necho building\nkill -KILL $$\n",
       "its report holds no success line; builder killed by SIGKILL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    if (c.builder != nullptr) writeBuilder(c.builder);
    addElevation(kFirstTile, ".arr");
    const ProgramResult result = run({"work/", "out/"});
    EXPECT_EQ(result.exitStatus, kTileBatchFailure);
    // Once as the build ends, with its place among the tiles, and in the
    // summary, with the command that tries it again.
    EXPECT_EQ(result.err, std::string("tile_batch: tile 452528 failed: ") +
                              c.reason + " (1 of 1)\n" + kFirstTileFailed +
                              "failed: " + c.reason + "\n" +
                              resumeLine("452528"));
    // Standard output is as it was: the command, the report, the verdict.
    const std::vector<std::string> lines = buildLines(result.out);
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.front(), kFirstCommand);
    EXPECT_EQ(lines.back(), kBuildFailed);
  }
}

// --- Printed words pasted into shells ---------------------------------------

TEST_F(TileBatchEnvironmentTest, WordsShellsWouldExpandArePastedBackAsGiven) {
  // zsh reads "=word" as the path of the command "word", and every shell
  // reads a leading "~" as a home directory.
  const std::string kOutputBases[] = {"=ls",     "=",    "~",
                                      "~root/x", "a=~b", "x=y:~"};
  const char* const kShells[] = {"/bin/bash", "/bin/dash", "/usr/bin/zsh"};
  // A shell that is not installed is left out, except in CI, whose script
  // installs every one of them.
  std::vector<const char*> shells;
  for (const char* shell : kShells) {
    if (fs::exists(shell)) {
      shells.push_back(shell);
    } else if (std::getenv("CI") != nullptr) {
      ADD_FAILURE() << shell << " not found; .ci/run installs it";
    }
  }
  useBuilder("record_argv.sh");
  addElevation(kFirstTile, ".arr", "=w/");
  for (const std::string& outputBase : kOutputBases) {
    SCOPED_TRACE(outputBase);
    const ProgramResult result =
        run({"--tile", kFirstIndex, "=w/", outputBase});
    ASSERT_EQ(result.exitStatus, 0);
    const std::vector<std::string> lines = buildLines(result.out);
    ASSERT_EQ(lines.size(), 2U);
    const std::vector<std::string> expected = {"=w/", outputBase, "452528"};
    EXPECT_EQ(recordedArgv(dir()), expected);
    for (const char* shell : shells) {
      SCOPED_TRACE(shell);
      fs::remove(dir() / "builder-argv");
      EXPECT_EQ(testing_support::runProgram({shell, "-c", lines[0]}, dir())
                    .exitStatus,
                0);
      EXPECT_EQ(recordedArgv(dir()), expected);
    }
  }
}

TEST_F(TileBatchEnvironmentTest, ASuccessThenAFailingEndIsBuiltWithAWarning) {
  struct Case {
    const char* name;
    const char* builder;
    const char* warning;  // on standard error, or "" for none
  };
  const Case kCases[] = {
      {"exit 0", "#!/bin/sh\necho '[Finished successfully]'\n", ""},
      {"exit 1, as after a tile that could not be flushed",
       "#!/bin/sh\necho '[Finished successfully]'\necho 'could not flush "
       "tile'\nexit 1\n",
       "tile_batch: warning: tile 452528 was built, but builder exited with "
       "status 1\n"},
      {"killed", "#!/bin/sh\necho '[Finished successfully]'\nkill -KILL $$\n",
       "tile_batch: warning: tile 452528 was built, but builder killed by "
       "SIGKILL\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    writeBuilder(c.builder);
    addElevation(kFirstTile, ".arr");
    const ProgramResult result = run({"--tile", "452528", "work/", "out/"});
    // The report decides: the tile stays built.
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(buildLines(result.out).back(), kSuccess);
    EXPECT_EQ(withoutBuildEnds(result.err),
              std::string(c.warning) +
                  "tile_batch: 1 bucket visited, 1 tile "
                  "built\n");
  }
}

// --- Progress on the terminal -----------------------------------------------

TEST_F(TileBatchEnvironmentTest, TheProgressLineCountsTilesAndTheTimeLeft) {
  // Three tiles; the first fails at once, the second waits for "go".
  writeBuilder(
      "#!/bin/sh\n"
      "case $3 in\n"
      "  452528) exit 1 ;;\n"
      "  452529) : > started; while [ ! -e go ]; do sleep 0.05; done ;;\n"
      "esac\n"
      "echo '[Finished successfully]'\n");
  addElevation(kFirstTile, ".arr");
  addElevation(kSecondTile, ".arr");
  addElevation(tilePath("468912"), ".arr.gz");
  PseudoTerminal terminal;
  LaunchOptions options;
  options.in = LaunchOptions::Input::kTerminal;
  options.err = LaunchOptions::Errors::kTerminal;
  options.terminal = &terminal;
  const std::unique_ptr<ChildProcess> run =
      start({"--keep-going", "work/", "out/"}, options);
  const auto drain = [&terminal] { terminal.output(); };
  ASSERT_TRUE(builderMade("started", drain));
  // The failure is named as it happens; while the second tile is built the
  // line counts it among the three, with the failure and an estimate from
  // the build so far.
  const std::string failure =
      "tile_batch: tile 452528 failed: its report holds no success line; "
      "builder exited with status 1 (1 of 3)";
  const Pattern building(
      "tile 2 of 3 \u00b7 1 failed \u00b7 bucket 2 of 67994 \u00b7 "
      "0:00:[0-9][0-9] \u00b7 about 0:00:[0-9][0-9] left \u00b7 building "
      "452529");
  std::vector<std::string> screen;
  const auto shown = [&] {
    screen = terminalScreen(terminal.output());
    return screen.size() == 2 && screen[0] == failure &&
           building.matchesWhole(screen[1]);
  };
  EXPECT_TRUE(waitUntil(shown, testing_support::kBuilderPatience))
      << ::testing::PrintToString(screen);
  writeFile(dir() / "go", "");
  const ProgramResult result = run->finish(drain);
  EXPECT_EQ(result.exitStatus, kTileBatchFailure);
  // The progress line gives way to the summary; nothing resumes a sweep
  // that visited every bucket, and the failed tile is rebuilt on its own.
  EXPECT_EQ(terminalScreen(terminal.output()),
            (std::vector<std::string>{
                failure,
                "tile_batch: 67994 buckets visited, 2 tiles built, 1 "
                "failed (452528)",
                std::string("tile_batch: to rebuild the failed tile: ") +
                    TERRAIN_TILE_BATCH + " --tile 452528 work/ out/"}));
}

}  // namespace
}  // namespace terrain
