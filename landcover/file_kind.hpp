#ifndef TERRAIN_LANDCOVER_FILE_KIND_HPP_
#define TERRAIN_LANDCOVER_FILE_KIND_HPP_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "landcover/command_line.hpp"

namespace terrain {

// What a file given as the raster may be instead of the raw grid: the
// formats a GIS user is likeliest to hold, each told by its first bytes.
enum class FileKind {
  kOther,       // none of these: perhaps a raw raster of another size
  kTiff,        // a classic TIFF (and so a GeoTIFF), either byte order
  kBigTiff,     // a BigTIFF, either byte order
  kVrt,         // a GDAL virtual raster, XML
  kEnviHeader,  // the text header of an ENVI raster
  kGzip,        // a gzip-compressed file
  kZip,         // a zip archive
  kText,        // text in lines, the first split into fields: CSV, positions
};

// The most bytes from the start of a file that fileKind and
// describeWrongFile look at: enough for a VRT's source name after its
// category names or colour table, and still one small read.
inline constexpr std::size_t kFileKindHeadBytes = std::size_t{64} * 1024;

// Returns the kind of the file whose first bytes are `head` (up to
// kFileKindHeadBytes of them; fewer for a shorter file); kOther for an
// empty head or any other content. kText asks for UTF-8 or ASCII with no
// control character but TAB, CR and LF, a line end, and a first line that
// is not blank split by a comma, semicolon, bar, TAB or blank into fields.
FileKind fileKind(std::string_view head);

// Returns the file that the GDAL VRT at `vrtPath`, whose first bytes are
// `head`, reads its first band from: its first SourceFilename, with XML's
// character entities decoded, taken relative to the VRT's directory when
// relativeToVRT="1". Returns nothing when the head holds no whole
// SourceFilename element.
std::optional<std::string> vrtSource(std::string_view head,
                                     std::string_view vrtPath);

// Returns one line (without its line end) saying what the file at `path`,
// whose first bytes are `head`, given as the raster to the command's
// `form`, is and how to get the raw raster from it, or nothing for a file
// of kind kOther: a TIFF is warped with gdalwarp, a VRT or an ENVI header
// named for the raw raster it describes (for an ENVI header, the first file
// beside it of its name without ".hdr", bare or with a usual raw raster
// extension, that opens as a regular file), a compressed file unpacked, and
// text said to be points, with where the form takes the raster's name.
std::optional<std::string> describeWrongFile(std::string_view path,
                                             std::string_view head,
                                             LookupCommandLine::Action form);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_FILE_KIND_HPP_
