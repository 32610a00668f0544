#include "tile_batch/builder_process.hpp"

#include <csignal>
#include <cstring>
#include <functional>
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

// Returns "Cannot <what> builder <name>: <why>", such as "Cannot start
// builder ./construct: Permission denied".
std::string builderFailure(std::string_view what, const std::string& name,
                           std::string_view why) {
  return "Cannot " + std::string(what) + " builder " + displayWord(name) +
         ": " + std::string(why);
}

// Waits until the builder `pid` has ended, with supervision.waited()
// held back, passing a supervised signal on to it when it would not reach
// the builder otherwise. `early` holds the signals that came before the
// builder started: it cannot have had those, whoever sent them.
BuildOutcome waitFor(pid_t pid, const std::string& name,
                     const Supervision& supervision, posix::SignalSet early,
                     const std::function<void(int)>& onSignal) {
  // Where the builder stands is asked only as a signal comes, so that a
  // build costs no system call more for it.
  const auto passOn = [&](const posix::SignalArrival& arrival) {
    if (early.has(arrival.signal)) {
      early.remove(arrival.signal);
      return true;
    }
    const SignalScene scene{
        posix::processGroupOf(pid) == posix::ownProcessGroup(),
        posix::leadsSession()};
    return reachedTileBatchAlone(arrival, scene);
  };
  BuildOutcome outcome;
  const posix::ChildEnd end =
      posix::awaitChild(pid, supervision.waited(), passOn, onSignal);
  if (end.error != 0) {
    outcome.end = BuildOutcome::End::kFailed;
    outcome.failure =
        builderFailure("wait for", name, std::strerror(end.error));
    return outcome;
  }
  outcome.waitStatus = end.waitStatus;
  outcome.signal = end.firstSignal;
  if (outcome.signal != 0) outcome.end = BuildOutcome::End::kInterrupted;
  return outcome;
}

}  // namespace

bool reachedTileBatchAlone(const posix::SignalArrival& arrival,
                           const SignalScene& scene) {
  switch (arrival.code) {
    case SI_USER:
    case SI_QUEUE:
#ifdef SI_TKILL
    case SI_TKILL:
#endif
      // kill(), sigqueue() or tgkill() named this process.
      return true;
    default:
      break;
  }
  switch (arrival.signal) {
    case SIGINT:
    case SIGQUIT:
      // Typed at the terminal, which signals its whole foreground group.
      return !scene.builderInOurGroup;
    case SIGHUP:
      // A terminal that hangs up signals the leader of its session alone;
      // the foreground group hears only of the leader's own end.
      return scene.leadsSession || !scene.builderInOurGroup;
    default:
      // A timer's, a resource limit's or the system's own: for this process.
      return true;
  }
}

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

posix::BlockedSignals Supervision::hold() const {
  return posix::BlockedSignals(waited_);
}

BuildOutcome runBuilder(const std::vector<std::string>& args, int reportFd,
                        const Supervision& supervision,
                        const std::function<void(int)>& onSignal) {
  posix::SignalSet early = posix::pendingAmong(supervision.waited());
  early.remove(SIGCHLD);
  const posix::Spawned spawned =
      posix::spawnProgram(args, reportFd, supervision.waited());
  if (spawned.error == 0) {
    return waitFor(spawned.pid, args[0], supervision, early, onSignal);
  }
  BuildOutcome outcome;
  outcome.end = BuildOutcome::End::kFailed;
  if (spawned.missingInterpreter.empty()) {
    outcome.failure =
        builderFailure("start", args[0], std::strerror(spawned.error));
  } else {
    // Quoted as the command line is, so that a CR or a blank in the name
    // shows and the line stays one line.
    outcome.failure = builderFailure(
        "start", args[0],
        "interpreter " + shellWord(spawned.missingInterpreter) + " not found");
  }
  return outcome;
}

void endBySignal(int signal) { posix::endBySignal(signal); }

}  // namespace terrain
