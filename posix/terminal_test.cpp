/*
 * Sets a known width on a pseudo-terminal and checks that both queries report it, then that
 * /dev/null and -1 give false and 0.
 */
#include "posix/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "posix/descriptor.hpp"
#include "tests/support/pseudo_terminal.hpp"

namespace terrain::posix {
namespace {

TEST(TerminalTest, TellsATerminalAndItsWidthFromAnythingElse) {
  const testing_support::PseudoTerminal terminal;
  // O_NOCTTY keeps the opened terminal from becoming the test process's controlling terminal.
  const Descriptor onTerminal(
      ::open(terminal.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(onTerminal.valid());
  constexpr unsigned short kColumns = 57;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = kColumns;
  ASSERT_EQ(::ioctl(onTerminal.get(), TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(isTerminal(onTerminal.get()));
  EXPECT_EQ(terminalColumns(onTerminal.get()), kColumns);

  // This is a character device too, so a check of the file type alone would take it for a
  // terminal.
  const Descriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(null.valid());
  EXPECT_FALSE(isTerminal(null.get()));
  EXPECT_EQ(terminalColumns(null.get()), 0U);
  // A descriptor that is not open is no terminal either.
  EXPECT_FALSE(isTerminal(-1));
  EXPECT_EQ(terminalColumns(-1), 0U);
}

}  // namespace
}  // namespace terrain::posix
