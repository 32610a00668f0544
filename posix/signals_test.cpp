/*
 * Checks the signal names in both directions, number to name and back, and the answers for what
 * has none.
 */
#include "posix/signals.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>

namespace terrain::posix {
namespace {

TEST(SignalNamesTest, NameEachSignalAsKillDoesAndFindItByThatName) {
  struct Case {
    int signal;
    std::string name;
  };
  const Case kCases[] = {
      {SIGHUP, "SIGHUP"},           {SIGQUIT, "SIGQUIT"},
      {SIGKILL, "SIGKILL"},         {SIGSYS, "SIGSYS"},
      {SIGRTMIN, "SIGRTMIN"},       {SIGRTMIN + 1, "SIGRTMIN+1"},
      {SIGRTMAX - 2, "SIGRTMAX-2"}, {SIGRTMAX, "SIGRTMAX"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(signalName(c.signal), c.name) << c.name;
  }
  for (const Case& c : kCases) {
    // signalNumber searches only the fixed table, which holds no real-time names.
    if (c.name.find("RT") != std::string::npos) continue;  // no fixed number
    EXPECT_EQ(signalNumber(c.name), c.signal) << c.name;
  }
}

TEST(SignalNamesTest, LeaveWhatHasNoNameUnnamed) {
  // Table slots for signals a system lacks also hold 0, so signalName must not match them.
  EXPECT_EQ(signalName(0), "signal 0");
  // One past the real-time range falls through to the plain number.
  EXPECT_EQ(signalName(SIGRTMAX + 1), "signal " + std::to_string(SIGRTMAX + 1));
  EXPECT_EQ(signalNumber("SIGNONE"), 0);
  EXPECT_EQ(signalNumber(""), 0);
}

}  // namespace
}  // namespace terrain::posix
