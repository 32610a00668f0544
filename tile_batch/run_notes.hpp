#ifndef TERRAIN_TILE_BATCH_RUN_NOTES_HPP_
#define TERRAIN_TILE_BATCH_RUN_NOTES_HPP_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tile_batch/build_outcome.hpp"
#include "tile_batch/command_line.hpp"
#include "tile_batch/sweep_outcome.hpp"

namespace terrain {

// The console's formatting: what a run tells the person at the console on
// standard error about its builds and its end, each line composed here
// alone from the results themselves; the console names the program before
// each.

// Returns `duration` as a person reads it: "0.4 s" below ten seconds,
// "12 s", "3 min 12 s", "2 h 0 min 5 s", cut down to tenths or seconds.
std::string durationText(std::chrono::steady_clock::duration duration);

// Returns the line a build that ended, the `place`th of the run's `tiles`,
// gets: "tile 452528 built in 3 min 12 s (1 of 17)", or "tile 452528
// failed: <failureReason> (4 of 17)".
std::string buildEndLine(const BuildOutcome& build, long place, long tiles);

// Returns the warning for a build whose report holds the success line but
// whose builder then exited with a status other than 0 or was killed:
// "warning: tile 452528 was built, but builder exited with status 1";
// nothing for any other build.
std::optional<std::string> endingWarning(const BuildOutcome& build);

// Returns the line that says a supervised signal came while the builder of
// `tile` runs on: "SIGINT: waiting for the builder of tile 452528 to end".
std::string waitingLine(long tile, int signal);

// Returns the line that says the builder of `tile` waits for the terminal,
// which a run in the background cannot lend it, and how to let it go on:
// "the builder of tile 452528 waits to use the terminal, which this run in
// the background cannot lend it: bring the run to the foreground (fg)".
std::string terminalWantedLine(long tile);

// Returns the line that names `tiles`, which lie in buckets the sweep never
// visits and so are not `left` ("listed", "built"), and how to build them:
// "2 tiles with elevation data lie in buckets the sweep never visits, not
// listed: 337840 11392; build each with --tile <index>".
std::string unvisitedTilesLine(const std::vector<long>& tiles,
                               std::string_view left);

// Returns the command that builds `tiles` with --tile, in that order, for a
// run of `command`, with --keep-going when `keepGoing` and there are
// several: "tile_batch --keep-going --tile 452528 --tile 468912 work/
// out/", quoted as the printed build commands are.
std::string tilesCommand(const std::vector<long>& tiles,
                         const CommandLine& command, bool keepGoing);

// Returns the closing lines of a sweep for standard error: the summary,
// such as "67994 buckets visited, 5 tiles built", naming the bucket where
// the sweep began when that was not the first one, the failed tiles of a
// sweep that went on past them ("2 failed (452528, 468912)", the first ten,
// then how many more), and how it ended when not at the end: "..., tile
// 452528 failed: Cannot start builder ./construct: No such file or
// directory". After a sweep of `command` that ended before its last
// bucket, a second line names the command that does the rest: "to resume:
// tile_batch --from 1305056 work/ out/", quoted as the printed build
// commands are. With --keep-going and failed tiles, a line before it names
// the command that rebuilds them ("to rebuild the failed tiles: tile_batch
// --keep-going --tile 452528 --tile 468912 work/ out/"), or past ten of
// them the recipe that does. A run of several --tile indices that ended
// before the last names the command that builds the rest ("to build the
// rest: ...") instead of one that resumes.
std::vector<std::string> sweepSummary(const SweepOutcome& outcome,
                                      const CommandLine& command);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_RUN_NOTES_HPP_
