/*
 * Checks the console text for durations and for the closing lines of a sweep by comparing whole
 * strings, so a change of wording, line order or quoting shows up as a failure. No sweep or
 * builder runs: the tests fill SweepOutcome, BuildOutcome and CommandLine by hand and pass them to
 * the formatting functions. The sweep cases are built in two steps, first a table made with
 * sweptTo, then assignments by position that add the failures, builds and signals the expected
 * texts rely on.
 */
#include "tile_batch/run_notes.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

namespace terrain {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Durations are cut down, not rounded: 9999 ms gives 99 tenths, still under the limit of 100, so
// it reads "9.9 s", while 10 s gives exactly 100 and moves to whole units. The last case keeps "0
// min" because the total is over a minute even though its minutes part is zero.
TEST(DurationTextTest, TenthsBelowTenSecondsThenWholeUnits) {
  struct Case {
    std::chrono::steady_clock::duration duration;
    const char* text;
  };
  const Case kCases[] = {
      {milliseconds(0), "0.0 s"},
      {milliseconds(449), "0.4 s"},
      {milliseconds(9999), "9.9 s"},
      {seconds(10), "10 s"},
      {seconds(3 * 60 + 12), "3 min 12 s"},
      {seconds(2 * 3600 + 5), "2 h 0 min 5 s"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(durationText(c.duration), c.text) << c.text;
  }
}

// A sweep of the default command that started at the first bucket.
SweepOutcome sweptTo(long visited, long last, SweepOutcome::End end) {
  SweepOutcome outcome;
  outcome.end = end;
  outcome.visited = visited;
  outcome.firstIndex = 452528;
  outcome.lastIndex = last;
  // Resuming at the last bucket is the default here; a case whose last bucket needs no second
  // visit overrides it.
  outcome.resumeIndex = last;
  return outcome;
}

TEST(SweepSummaryTest, TellsHowTheSweepEndedAndHowToGoOn) {
  using End = SweepOutcome::End;
  BuildOutcome failed;
  failed.end = BuildOutcome::End::kFailed;
  failed.tile = 468912;
  failed.waitStatus = 3 << 8;  // exited with status 3
  // A build a signal interrupted is not judged; the signal is the sweep's.
  const BuildOutcome interrupted = failed;
  BuildOutcome notStarted = interrupted;
  // Without a wait status the build does not count as run, so the summary names the bucket rather
  // than "during the build of tile".
  notStarted.waitStatus.reset();

  std::vector<long> twelve(12);
  // Fills 452528 to 452539; the summary names the ten up to 452537 and counts the other 2.
  std::iota(twelve.begin(), twelve.end(), 452528);

  struct Case {
    const char* name;
    SweepOutcome outcome;
    bool keepGoing;
    const char* summary;
  };
  std::vector<Case> cases = {
      {"complete", sweptTo(67994, 2960632, End::kComplete), false,
       "67994 buckets visited, 0 tiles built"},
      {"a failed build", sweptTo(17, 468912, End::kBuildFailed), false,
       "17 buckets visited, 0 tiles built, tile 468912 failed: "
       "its report holds no success line; builder exited with status 3\n"
       "to resume: tile_batch --from 468912 work/ 'my out/'"},
      {"failures kept going past, the first ten named",
       sweptTo(67994, 2960632, End::kComplete), true,
       "67994 buckets visited, 0 tiles built, 12 failed (452528, "
       "452529, 452530, 452531, 452532, 452533, 452534, 452535, 452536, "
       "452537, and 2 more)\n"
       "to rebuild the 12 failed tiles: build each tile a line \"tile_batch: "
       "tile <index> failed\" above names, as the recipe "
       "\"rebuild-failed-run\" of docs/parallel.md does"},
      {"two failures kept going past", sweptTo(67994, 2960632, End::kComplete),
       true,
       "67994 buckets visited, 0 tiles built, 2 failed (452528, 452529)\n"
       "to rebuild the failed tiles: tile_batch --keep-going --tile 452528 "
       "--tile 452529 work/ 'my out/'"},
      {"stopped between builds after a failure, keeping going",
       sweptTo(17, 468912, End::kStopped), true,
       "17 buckets visited, 0 tiles built, 1 failed (452528), stopped by "
       "SIGTERM at bucket 468912\n"
       "to rebuild the failed tile: tile_batch --tile 452528 work/ 'my out/'\n"
       "to resume: tile_batch --keep-going --from 468913 work/ 'my out/'"},
      {"stopped during a build, keeping going",
       sweptTo(17, 468912, End::kStopped), true,
       "17 buckets visited, 0 tiles built, stopped by SIGTERM "
       "during the build of tile 468912\n"
       "to resume: tile_batch --keep-going --from 468912 work/ "
       "'my out/'"},
      {"stopped before its builder started", sweptTo(17, 468912, End::kStopped),
       false,
       "17 buckets visited, 0 tiles built, stopped by SIGTERM at "
       "bucket 468912\n"
       "to resume: tile_batch --from 468912 work/ 'my out/'"},
  };
  // These indices are positions in the table above, so a case inserted before the end shifts them
  // and they must be renumbered.
  cases[1].outcome.build = failed;
  // The expected text has no "1 failed (468912)", because a failure that ended the sweep is told
  // once, as the reason it ended.
  cases[1].outcome.failedTiles = {468912};
  cases[2].outcome.failedTiles = twelve;
  cases[3].outcome.failedTiles = {452528, 452529};
  // A single failed tile gets a rebuild command without --keep-going, although the resume command
  // of the same run carries it.
  cases[4].outcome.failedTiles = {452528};
  cases[4].outcome.signal = SIGTERM;
  // Differs from lastIndex on purpose: the summary stops "at bucket 468912" while the command says
  // --from 468913, which shows that each comes from its own field.
  cases[4].outcome.resumeIndex = 468913;
  cases[5].outcome.build = interrupted;
  cases[5].outcome.signal = SIGTERM;
  cases[6].outcome.build = notStarted;
  cases[6].outcome.signal = SIGTERM;
  for (const Case& c : cases) {
    CommandLine command;
    command.action = CommandLine::Action::kSweep;
    command.program = "tile_batch";
    command.workBase = "work/";
    // The space makes the expected commands show the base quoted, as 'my out/'.
    command.outputBase = "my out/";
    command.keepGoing = c.keepGoing;
    std::string summary;
    for (const std::string& line : sweepSummary(c.outcome, command)) {
      summary += (summary.empty() ? "" : "\n") + line;
    }
    EXPECT_EQ(summary, c.summary) << c.name;
  }
}

TEST(SweepSummaryTest, SeveralTilesEndingEarlyNameTheRest) {
  SweepOutcome outcome;
  outcome.end = SweepOutcome::End::kStopped;
  outcome.signal = SIGINT;
  outcome.visited = 2;
  outcome.built = 1;
  outcome.firstIndex = 11392;
  outcome.lastIndex = 452528;
  outcome.failedTiles = {11392};
  // With 11392 failed and 452528 built, these two are the rest; the command must keep their order,
  // which is not ascending.
  outcome.tilesLeft = {468912, 337840};
  CommandLine command;
  command.action = CommandLine::Action::kTile;
  command.program = "tile_batch";
  // A base that starts with dashes would read as an option, so the expected commands put "--"
  // before the bases.
  command.workBase = "--work/";
  command.outputBase = "out/";
  command.keepGoing = true;
  command.tiles = {"11392", "452528", "468912", "337840"};
  EXPECT_EQ(sweepSummary(outcome, command),
            (std::vector<std::string>{
                "started at bucket 11392, 2 buckets visited, 1 tile built, 1 "
                "failed (11392), stopped by SIGINT at bucket 452528",
                "to rebuild the failed tile: tile_batch --tile 11392 -- "
                "--work/ out/",
                "to build the rest: tile_batch --keep-going --tile 468912 "
                "--tile 337840 -- --work/ out/"}));
  // One --tile is itself the command that finishes its job.
  command.tiles = {"468912"};
  // tilesLeft still holds two indices, so it is the single entry in command.tiles, not an empty
  // rest, that leaves the summary as the one line.
  outcome.failedTiles.clear();
  EXPECT_EQ(sweepSummary(outcome, command).size(), 1U);
}

}  // namespace
}  // namespace terrain
