/*
 * Checks reachedTileBatchAlone() against a table of signal arrivals. No process is started and no
 * signal sent: each row's signal, code and scene are put into the two structs by hand, and the
 * answer is compared with the row's.
 */
#include "tile_batch/builder_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

namespace terrain {
namespace {

TEST(ReachedTileBatchAloneTest, PassesOnWhatTheBuilderDidNotGetItself) {
  struct Case {
    const char* name;
    int signal;
    int code;  // si_code: who sent it
    bool builderInOurGroup;
    bool leadsSession;
    bool passedOn;
  };
  // SI_USER and SI_QUEUE rows are decided by the code alone, whatever the scene. SI_KERNEL, a
  // Linux code, falls through to the switch on the signal, where the scene counts for SIGINT,
  // SIGQUIT and SIGHUP.
  const Case kCases[] = {
      {"kill -TERM of tile_batch", SIGTERM, SI_USER, true, false, true},
      {"sigqueue", SIGRTMIN, SI_QUEUE, true, false, true},
      {"alarm", SIGALRM, SI_KERNEL, true, false, true},
      {"CPU-time limit", SIGXCPU, SI_KERNEL, true, false, true},
      {"profiling timer", SIGPROF, SI_KERNEL, true, false, true},
      {"Ctrl-C", SIGINT, SI_KERNEL, true, false, false},
      {"Ctrl-\\", SIGQUIT, SI_KERNEL, true, true, false},
      {"Ctrl-C, builder in a group of its own", SIGINT, SI_KERNEL, false, false,
       true},
      {"hang-up, tile_batch leads the session", SIGHUP, SI_KERNEL, true, true,
       true},
      {"hang-up to the foreground group", SIGHUP, SI_KERNEL, true, false,
       false},
  };
  for (const Case& c : kCases) {
    posix::SignalArrival arrival;
    arrival.signal = c.signal;
    arrival.code = c.code;
    const SignalScene scene{c.builderInOurGroup, c.leadsSession};
    EXPECT_EQ(reachedTileBatchAlone(arrival, scene), c.passedOn) << c.name;
  }
}

}  // namespace
}  // namespace terrain
