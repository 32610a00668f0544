#ifndef TERRAIN_LANDCOVER_LOOKUP_HPP_
#define TERRAIN_LANDCOVER_LOOKUP_HPP_

namespace terrain {

// Runs `argv[0] <filename> <lon> <lat>`: prints the three inputs and
// `Value is <code> "<name>"`, and returns the exit status, 0 after any lookup
// and kExitLookupFailure after a usage, coordinate, seek or read error.
int runLookup(int argc, char** argv);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_LOOKUP_HPP_
