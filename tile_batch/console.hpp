#ifndef TERRAIN_TILE_BATCH_CONSOLE_HPP_
#define TERRAIN_TILE_BATCH_CONSOLE_HPP_

#include <iostream>
#include <string_view>

namespace terrain {

// Prints `line` and a line end on standard output and flushes it, so that a
// script reading the trace sees every line as soon as it is made.
inline void printLine(std::string_view line) { std::cout << line << std::endl; }

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_CONSOLE_HPP_
