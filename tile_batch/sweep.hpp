#ifndef TERRAIN_TILE_BATCH_SWEEP_HPP_
#define TERRAIN_TILE_BATCH_SWEEP_HPP_

#include <string>
#include <string_view>

namespace terrain {

// Exit status of a run that printed its usage line or met a failed build;
// a POSIX parent process sees it as 255.
inline constexpr int kExitBatchFailure = -1;

// Prints "Usage: <programName> <work_base> <output_base>" on standard output
// and ends the process with kExitBatchFailure.
[[noreturn]] void printUsage(std::string_view programName);

// Sweeps the bucket rows from latitude 68.75 north to the pole, west to east
// and starting at longitude -152.9 on the first row, printing a trace line
// for every bucket and building every tile whose elevation data is present.
// Returns 0 when the sweep ran to its end, or kExitBatchFailure right after
// the first tile that failed to build.
int runSweep(const std::string& workBase, const std::string& outputBase);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_SWEEP_HPP_
