#ifndef TERRAIN_TEXT_FILL_HPP_
#define TERRAIN_TEXT_FILL_HPP_

#include <initializer_list>
#include <string>
#include <string_view>

namespace terrain {

// Returns `pattern` with each "%s" in it replaced by the next of `values`, so
// that a message is written down whole, as it will be printed. A "%s" beyond
// the last value stays as it is; values beyond the last "%s" are dropped.
std::string fill(std::string_view pattern,
                 std::initializer_list<std::string_view> values);

}  // namespace terrain

#endif  // TERRAIN_TEXT_FILL_HPP_
