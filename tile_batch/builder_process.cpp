#include "tile_batch/builder_process.hpp"

#include <csignal>
#include <cstring>
#include <string_view>

#include "posix/signals.hpp"
#include "posix/subprocess.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// Every signal whose default action ends the process and that can be
// caught and that only ever comes from outside: kill(1), the terminal, a
// timer or a resource limit. Those a fault raises (SIGSEGV and the like)
// cannot be held back, and are not here.
constexpr int kSupervisedSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2,
    SIGALRM,   SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The signals a person or a system sends to stop a run; between builds
// they end it at the next bucket, with its summary.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The stop signal that came between builds, or 0. A signal handler can
// reach nothing but process-wide state, so this one flag is kept here; it is
// set only by noteStop and read only through Supervision::stopRequested.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void noteStop(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}

// Returns true when `arrival` tells of a signal sent to this process alone,
// with kill() or the like. A signal the terminal sends (on Ctrl-C, or on a
// hang-up) goes to the whole foreground process group, the builder included,
// and is not passed on a second time.
bool sentToThisProcess(const posix::SignalArrival& arrival) {
  switch (arrival.code) {
    case SI_USER:
    case SI_QUEUE:
#ifdef SI_TKILL
    case SI_TKILL:
#endif
      return true;
    default:
      return false;
  }
}

// Returns "Cannot <what> builder <name>: <why>", such as "Cannot start
// builder ./construct: Permission denied".
std::string builderFailure(std::string_view what, const std::string& name,
                           std::string_view why) {
  return "Cannot " + std::string(what) + " builder " + displayWord(name) +
         ": " + std::string(why);
}

// Waits until the builder `pid` has ended, with supervision.waited()
// held back, passing a supervised signal on to it.
BuildOutcome waitFor(pid_t pid, const std::string& name,
                     const Supervision& supervision) {
  BuildOutcome outcome;
  const posix::ChildEnd end =
      posix::awaitChild(pid, supervision.waited(), sentToThisProcess);
  if (end.error != 0) {
    outcome.end = BuildOutcome::End::kFailed;
    outcome.reason = builderFailure("wait for", name, std::strerror(end.error));
    return outcome;
  }
  outcome.reason = builderEnding(end.waitStatus);
  outcome.signal = end.firstSignal;
  if (outcome.signal != 0) {
    outcome.end = BuildOutcome::End::kInterrupted;
    outcome.duringBuild = true;
  }
  return outcome;
}

}  // namespace

Supervision::Supervision() : stop_(&stopSignal) {}

Supervision Supervision::takeOver() {
  Supervision supervision;
  const auto superviseUnlessIgnored = [&supervision](int signal) {
    if (!posix::isIgnored(signal)) supervision.waited_.add(signal);
  };
  for (const int signal : kSupervisedSignals) superviseUnlessIgnored(signal);
  // The real-time signals end a process by default as well, and only ever
  // come from outside (kill, sigqueue); the system numbers them at run time.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    superviseUnlessIgnored(signal);
  }
  for (const int signal : kStopSignals) {
    if (supervision.waited_.has(signal)) posix::catchSignal(signal, noteStop);
  }
  // An ignored SIGCHLD would have the system reap every builder on its own,
  // leaving nothing to wait for.
  posix::restoreDefault(SIGCHLD);
  supervision.waited_.add(SIGCHLD);
  posix::unblock(supervision.waited_);
  return supervision;
}

int Supervision::stopRequested() const { return *stop_; }

BuildOutcome runBuilder(const std::vector<std::string>& args, int reportFd,
                        const Supervision& supervision) {
  // Held back from before the start until the builder has been reaped: a
  // signal meanwhile waits for the wait instead of ending tile_batch with
  // its builder left running.
  const posix::BlockedSignals blocked(supervision.waited());
  BuildOutcome outcome;
  // A stop that came after the sweep last looked starts nothing.
  if (supervision.stopRequested() != 0) {
    outcome.end = BuildOutcome::End::kInterrupted;
    outcome.signal = supervision.stopRequested();
    return outcome;
  }

  const posix::Spawned spawned =
      posix::spawnProgram(args, reportFd, supervision.waited());
  if (spawned.error == 0) return waitFor(spawned.pid, args[0], supervision);
  outcome.end = BuildOutcome::End::kFailed;
  if (spawned.missingInterpreter.empty()) {
    outcome.reason =
        builderFailure("start", args[0], std::strerror(spawned.error));
  } else {
    // Quoted as the command line is, so that a CR or a blank in the name
    // shows and the line stays one line.
    outcome.reason = builderFailure(
        "start", args[0],
        "interpreter " + shellWord(spawned.missingInterpreter) + " not found");
  }
  return outcome;
}

void endBySignal(int signal) { posix::endBySignal(signal); }

}  // namespace terrain
