#ifndef TERRAIN_LANDCOVER_ONE_POSITION_HPP_
#define TERRAIN_LANDCOVER_ONE_POSITION_HPP_

#include "console/console_streams.hpp"
#include "landcover/command_line.hpp"

namespace terrain {

// `landcover_lookup <filename> <lon> <lat>`: prints "File: ", "Longitude: "
// and "Latitude: " lines, opens the raster, reads the one cell of the
// position and prints `Value is <code> "<name>"`. Returns the exit status:
// 0 after the lookup, including one off the globe (warned of on standard
// error), kExitLookupFailure for a coordinate that is no finite number, a
// raster that cannot be read or output that cannot be written. A raster
// that cannot be opened ends the process in LandCover.
int lookUpOnePosition(const LookupCommandLine& command,
                      ConsoleStreams& console);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_ONE_POSITION_HPP_
