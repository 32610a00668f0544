#ifndef TERRAIN_TILE_BATCH_BATCH_HPP_
#define TERRAIN_TILE_BATCH_BATCH_HPP_

#include "tile_batch/command_line.hpp"
#include "tile_batch/console.hpp"

namespace terrain {

// Exit status of a run that printed its usage line, met a failed build or
// a tile it could not check, or could not write its output; a POSIX parent
// process sees it as 255.
inline constexpr int kExitBatchFailure = -1;

// Runs the batch `command` asks for: refuses a --from index that names no
// bucket of the sweep, or a --tile index that names no bucket of the grid,
// and fails when standard output is closed, each with a line on standard
// error and before visiting anything; refuses, the same way, a work base
// without its trailing "/" when <workBase>/DEM-3 is a directory and
// <workBase>DEM-3 is not; warns when <workBase>DEM-3 is not a directory; sweeps
// (see runSweep) from the first bucket or the --from one, or builds the --tile
// one, which may lie outside the sweep; and closes with the summary line on
// standard error, after a sweep that reached its last bucket followed by a line
// naming the tiles with data in buckets the sweep never visits. Returns the
// exit status: 0 when the sweep ran to its end, kExitBatchFailure otherwise. A
// run stopped by a supervised signal ends by that signal once its builder has
// ended, and does not return.
int runBatch(const CommandLine& command, Console& console);

// Prints the usage text of `command.program` for the usage error `command`
// and returns kExitBatchFailure. The usage goes to standard output when the
// arguments were merely too few and held nothing else, otherwise to
// standard error after the problem the parse named. Takes the parsed
// command, not just the program's name, because the parse decides the
// problem and the stream; returns the status instead of ending the process
// so that standard output is still checked as the run closes, and a usage
// that could not be written is said.
int printUsage(Console& console, const CommandLine& command);

// Prints "tile_batch: cannot write standard output: <reason>" on standard
// error for the failed write of `console`.
void reportLostOutput(Console& console);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_BATCH_HPP_
