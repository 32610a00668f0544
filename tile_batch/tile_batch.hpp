#ifndef TERRAIN_TILE_BATCH_TILE_BATCH_HPP_
#define TERRAIN_TILE_BATCH_TILE_BATCH_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "bucket/bucket.hpp"

namespace terrain {

// Exit status of a run that printed its usage line or met a failed build;
// a POSIX parent process sees it as 255.
inline constexpr int kExitBatchFailure = -1;

// Returns true when the file status query on `path` succeeds. Tests existence
// only: not the kind of file, its size or whether it can be read.
bool fileExists(const std::string& path);

// Returns the path of the tile's uncompressed elevation file:
// workBase + "DEM-3/" + base path + "/" + index + ".arr". `workBase` is a
// plain prefix, joined with no separator added.
std::string demPath(const std::string& workBase, const Bucket& bucket);

// Returns true when the tile's elevation file exists under `workBase`, as
// `demPath` names it or with ".gz" appended to that name.
bool demExists(const std::string& workBase, const Bucket& bucket);

// Runs ./construct workBase outputBase <index> directly, never through a
// shell, with its output in a fresh report "result" in the current
// directory, and echoes the report up to the line "[Finished successfully]".
// Returns true exactly when that line was seen; a builder that cannot start
// or a report that cannot be made or read fails the build with its reason.
bool buildTile(const std::string& workBase, const std::string& outputBase,
               const Bucket& bucket);

// Returns `args` as one command line that a POSIX shell splits back into the
// same arguments: each argument holding anything but letters, digits and
// "_@%+=:,./-" (or empty) is put in single quotes.
std::string shellCommandLine(const std::vector<std::string>& args);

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

#endif  // TERRAIN_TILE_BATCH_TILE_BATCH_HPP_
