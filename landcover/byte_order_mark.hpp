#ifndef TERRAIN_LANDCOVER_BYTE_ORDER_MARK_HPP_
#define TERRAIN_LANDCOVER_BYTE_ORDER_MARK_HPP_

#include <string_view>

namespace terrain {

// The UTF-8 byte order mark that editors and spreadsheet exports put before
// a text's first line.
inline constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Drops a byte order mark from the start of `text`, the first line or record
// of an input, and returns whether there was one.
inline bool dropByteOrderMark(std::string_view& text) {
  if (text.substr(0, kByteOrderMark.size()) != kByteOrderMark) return false;
  text.remove_prefix(kByteOrderMark.size());
  return true;
}

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_BYTE_ORDER_MARK_HPP_
