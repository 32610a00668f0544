#include "tests/support/lost_output.hpp"

#include <signal.h>

namespace terrain::testing_support {

LaunchOptions LostOutput::applyTo(LaunchOptions options) const {
  options.out = out;
  options.file = file;
  if (sigpipeIgnored) options.ignoredSignals.push_back(SIGPIPE);
  return options;
}

int LostOutput::exitStatus(int failureStatus) const {
  // Killed by a signal, a program ends with 128 + its number.
  constexpr int kKilledBy = 128;
  return reason != nullptr ? failureStatus : kKilledBy + SIGPIPE;
}

}  // namespace terrain::testing_support
