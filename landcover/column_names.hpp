#ifndef TERRAIN_LANDCOVER_COLUMN_NAMES_HPP_
#define TERRAIN_LANDCOVER_COLUMN_NAMES_HPP_

#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// The names of a longitude and of a latitude column, in lower case: the
// words a column's name is matched by, whole or as one of its words.
inline constexpr std::string_view kLongitudeNames[] = {"lon", "lng", "long",
                                                       "longitude"};
inline constexpr std::string_view kLatitudeNames[] = {"lat", "latitude"};

// Returns whether `name`, in lower case, is one of kLongitudeNames.
bool isLongitudeName(std::string_view name);

// Returns whether `name`, in lower case, is one of kLatitudeNames.
bool isLatitudeName(std::string_view name);

// The coordinate a column's name speaks of.
enum class NameAxis { kNone, kLongitude, kLatitude };

// Returns the words of the column name `name`, in lower case: split at
// `_`, `-`, blanks, tabs and dots, and where a lower-case letter is
// followed by an upper-case one or a run of upper-case letters by a word
// ("decimalLatitude", "GPSLat"); digits stay with their word ("WGS84").
std::vector<std::string> columnWords(std::string_view name);

// Returns the coordinate the words of `name` name: kLongitude when exactly
// one of them is lon, lng, long or longitude and none is lat or latitude,
// kLatitude the other way round, and kNone otherwise ("lat_lon", "id").
NameAxis axisOfWords(std::string_view name);

// Returns whether `name`, trimmed and in lower case as columns are
// matched, is Darwin Core's longitude (decimallongitude) or latitude
// (decimallatitude) for `axis`, as GBIF's downloads name them.
bool isDarwinCoreName(const std::string& name, NameAxis axis);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_COLUMN_NAMES_HPP_
