/*
 * Checks passesOn with made-up arrivals, raising no signal and starting no builder. Each case is
 * one build whose arrivals share one set in order, so an earlier one decides what a later one of
 * its number returns.
 */
#include "tile_batch/builder_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

namespace terrain {
namespace {

TEST(PassesOnTest, SendsEachSignalOnOnceAndNoneOfTileBatchsOwn) {
  struct Arrival {
    int signal;
    int code;       // si_code: how it was sent
    bool ours;      // sent by tile_batch itself
    bool passedOn;  // sent on to the builder
  };
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;  // in the order they come in one build
  };
  // In the last case the refused SIGPIPE must leave the set unchanged, or the foreign one after it
  // would be refused too.
  const Case kCases[] = {
      {"kill -TERM, of tile_batch or of its group",
       {{SIGTERM, SI_USER, false, true}}},
      {"Ctrl-C at the terminal", {{SIGINT, SI_KERNEL, false, true}}},
      {"an alarm", {{SIGALRM, SI_KERNEL, false, true}}},
      {"sigqueue", {{SIGRTMIN, SI_QUEUE, false, true}}},
      {"one hang-up told by the shell, then by the terminal",
       {{SIGHUP, SI_USER, false, true}, {SIGHUP, SI_KERNEL, false, false}}},
      {"two signals, each once",
       {{SIGTERM, SI_USER, false, true},
        {SIGINT, SI_KERNEL, false, true},
        {SIGTERM, SI_USER, false, false}}},
      {"tile_batch's own write to a closed pipe",
       {{SIGPIPE, SI_USER, true, false}, {SIGPIPE, SI_USER, false, true}}},
  };
  for (const Case& c : kCases) {
    // Fresh for each case, or a SIGTERM passed on in one would be refused in the next.
    posix::SignalSet passed;
    for (const Arrival& a : c.arrivals) {
      posix::SignalArrival arrival;
      arrival.signal = a.signal;
      arrival.code = a.code;
      arrival.sender = a.ours ? ::getpid() : ::getpid() + 1;
      EXPECT_EQ(passesOn(arrival, passed), a.passedOn)
          << c.name << ", signal " << a.signal;
    }
  }
}

}  // namespace
}  // namespace terrain
