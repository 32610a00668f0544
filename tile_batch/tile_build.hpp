#ifndef TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
#define TERRAIN_TILE_BATCH_TILE_BUILD_HPP_

#include <string>
#include <vector>

#include "bucket/bucket.hpp"

namespace terrain {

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

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_TILE_BUILD_HPP_
