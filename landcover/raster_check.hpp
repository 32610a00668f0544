#ifndef TERRAIN_LANDCOVER_RASTER_CHECK_HPP_
#define TERRAIN_LANDCOVER_RASTER_CHECK_HPP_

#include <optional>
#include <string>

#include "console/console_streams.hpp"
#include "landcover/command_line.hpp"
#include "landcover/landcover.hpp"
#include "posix/read_only_file.hpp"

namespace terrain {

// Opens the raster of the batch and CSV forms (`form`), before they read
// any input, and returns it when it is a regular file of exactly the grid's
// LandCover::kFileBytes. Otherwise says why on standard error, writing
// nothing on standard output, and returns nothing: a file that cannot be
// opened with the system's reason; a GeoTIFF, a VRT, an ENVI header or a
// compressed file as what it is, with the way to the raw raster; text as
// points, with where the raster's name goes; any other file with its size,
// the grid's and where the way to make one is told.
std::optional<posix::ReadOnlyFile> openWholeRaster(
    const std::string& path, LookupCommandLine::Action form,
    ConsoleStreams& console);

// Warns on standard error, for the one-position form, when the raster of
// `landCover`, named `path`, is not the grid's size: one line with its
// size, and one more naming what it is when it is a file of a kind that
// openWholeRaster names. The lookup still reads it as the grid, within its
// length; a file of the grid's size is never read here.
void warnOfWrongRaster(const LandCover& landCover, const std::string& path,
                       ConsoleStreams& console);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_RASTER_CHECK_HPP_
