#ifndef TERRAIN_TILE_BATCH_JOB_LOG_HPP_
#define TERRAIN_TILE_BATCH_JOB_LOG_HPP_

#include <map>
#include <string>
#include <string_view>

#include "tile_batch/tile_map.hpp"

namespace terrain {

// Returns what the GNU parallel job log `text` says of each tile it built:
// its lines are tab-separated, the 7th field the exit status, the 8th the
// signal and the 9th the command, which names the tile as "--tile <index>"
// or "--tile=<index>". A tile's last line counts: kInterrupted for a
// signal, kBuilt for exit status 0, kFailed otherwise. The header line and
// lines that name no tile are passed over.
std::map<long, TileState> lastBuilds(std::string_view text);

// Reads the job log file `path` into `builds` by lastBuilds(). Returns ""
// or why it could not be read, such as "No such file or directory".
std::string readJobLog(const std::string& path,
                       std::map<long, TileState>& builds);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_JOB_LOG_HPP_
