#ifndef TERRAIN_POSIX_TERMINAL_HPP_
#define TERRAIN_POSIX_TERMINAL_HPP_

#include <cstddef>

namespace terrain::posix {

// Returns true when the descriptor `fd` is open on a terminal; false for a
// file, a pipe, a closed descriptor or any other failure of the query.
bool isTerminal(int fd);

// Returns the width in columns of the terminal open on `fd`, read from the
// terminal now (a window resized mid-run reports its new width); 0 when
// `fd` is not a terminal or the terminal does not say.
std::size_t terminalColumns(int fd);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_TERMINAL_HPP_
