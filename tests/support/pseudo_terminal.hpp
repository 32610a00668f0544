#ifndef TERRAIN_TESTS_SUPPORT_PSEUDO_TERMINAL_HPP_
#define TERRAIN_TESTS_SUPPORT_PSEUDO_TERMINAL_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "posix/descriptor.hpp"

namespace terrain::testing_support {

// A pseudo-terminal standing in for the console a person types at: programs
// are given its terminal side, and the test reads what they wrote there and
// types keys. Aborts the test program when none can be had.
class PseudoTerminal {
 public:
  PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Returns the path of the terminal side, such as /dev/pts/3.
  const std::string& path() const { return path_; }

  // Sends `keys` as if typed at the terminal; Ctrl-C is "\x03".
  void type(std::string_view keys) const;

  // Hangs the terminal up, as a dropped ssh connection does: its leader is
  // sent SIGHUP. Nothing can be typed or read after this.
  void hangUp();

  // Reads what programs have written to the terminal since the last call
  // and returns everything written so far.
  const std::string& output();

 private:
  posix::Descriptor controller_;
  // Kept open so that the terminal stays up between the programs using it,
  // and nothing written is lost when the last of them ends.
  posix::Descriptor terminal_;
  std::string path_;
  std::string output_;
};

// Returns the lines a terminal shows after receiving `output` on an empty
// screen: a CR moves back to the start of the line, LF to the next line,
// and every other character (a UTF-8 sequence of bytes) overwrites the one
// under the cursor. Trailing blanks
// of each line are dropped, and so are empty lines at the end.
std::vector<std::string> terminalScreen(std::string_view output);

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_PSEUDO_TERMINAL_HPP_
