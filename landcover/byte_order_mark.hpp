#ifndef TERRAIN_LANDCOVER_BYTE_ORDER_MARK_HPP_
#define TERRAIN_LANDCOVER_BYTE_ORDER_MARK_HPP_

#include <string_view>

namespace terrain {

// The UTF-8 byte order mark that editors and spreadsheet exports put before
// a text's first line; both input forms skip it there.
inline constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_BYTE_ORDER_MARK_HPP_
