#ifndef TERRAIN_LANDCOVER_LOOKUP_HPP_
#define TERRAIN_LANDCOVER_LOOKUP_HPP_

namespace terrain {

// Runs the lookup command on its arguments and returns the exit status.
//
// `argv[0] <filename> <lon> <lat>` prints the three inputs and
// `Value is <code> "<name>"`. `argv[0] <filename>` reads positions from
// standard input, one a line, and prints `<lon>\t<lat>\t<code>\t<name>` for
// each; a line that is not a position gets `line <n>: <reason>: <text>` on
// standard error. `argv[0] --csv <filename> [<points.csv>]` reads CSV records
// (from standard input without a points file) and writes each with the
// class's code and name added as two fields. `argv[0] --help` and
// `argv[0] --version` print the help or the version. Any other argument list
// prints the usage lines on standard error. The status is 0 after the
// lookups and kExitLookupFailure after a usage, coordinate, line, record,
// open, seek, read or write error.
int runLookup(int argc, char** argv);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_LOOKUP_HPP_
