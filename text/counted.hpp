#ifndef TERRAIN_TEXT_COUNTED_HPP_
#define TERRAIN_TEXT_COUNTED_HPP_

#include <string>
#include <string_view>
#include <type_traits>

namespace terrain {

// Returns "<count> <one>" for a count of 1 and "<count> <many>" for any
// other, 0 included: counted(2, "tile built", "tiles built") is "2 tiles
// built". Takes any integer type, so that neither program converts its
// counts to print them.
template <typename Count>
std::string counted(Count count, std::string_view one, std::string_view many) {
  static_assert(std::is_integral_v<Count>, "counts are whole numbers");
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

}  // namespace terrain

#endif  // TERRAIN_TEXT_COUNTED_HPP_
