/*
 * Wraps the system's signal calls around SignalSet. A caller holds signals back with
 * BlockedSignals, then looks at them with pendingAmong() or takes them one at a time with
 * waitForSignal().
 */
#include "posix/signals.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace terrain::posix {
namespace {

// Gives `signal` the action `handler` with `flags`, holding nothing else
// back while it runs.
void setAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

bool isIgnored(int signal) {
  // With no new action given, sigaction only reports the current one.
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void catchSignal(int signal, void (*handler)(int)) {
  setAction(signal, handler, SA_RESTART);
}

void restoreDefault(int signal) { setAction(signal, SIG_DFL, 0); }

void unblock(const SignalSet& signals) {
  ::sigprocmask(SIG_UNBLOCK, &signals.get(), nullptr);
}

SignalSet pendingAmong(const SignalSet& signals) {
  sigset_t pending;
  ::sigemptyset(&pending);
  ::sigpending(&pending);
  SignalSet both;
  // Signal numbers start at 1, and SIGRTMAX is the highest, so the real-time signals are tested
  // too.
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (signals.has(signal) && ::sigismember(&pending, signal) == 1) {
      both.add(signal);
    }
  }
  return both;
}

BlockedSignals::BlockedSignals(const SignalSet& signals) {
  ::sigprocmask(SIG_BLOCK, &signals.get(), &previous_);
}

// Puts back the whole earlier mask, so holds that overlap must end in the reverse order of their
// making.
BlockedSignals::~BlockedSignals() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int waitForSignal(const SignalSet& signals, SignalArrival& arrival) {
  siginfo_t info{};
  const int signal = ::sigwaitinfo(&signals.get(), &info);
  // `arrival` is left as it was, and EINTR is passed on, so the caller decides whether to wait
  // again.
  if (signal < 0) return errno;
  arrival.signal = signal;
  arrival.code = info.si_code;
  arrival.sender = info.si_pid;
  return 0;
}

void endBySignal(int signal) {
  // The default action must be in place before the unblocking: a signal already pending is
  // delivered at that moment and would otherwise run the old handler.
  restoreDefault(signal);
  SignalSet only;
  only.add(signal);
  unblock(only);
  static_cast<void>(::raise(signal));
  // Reached only for a signal whose default leaves the process running.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace terrain::posix
