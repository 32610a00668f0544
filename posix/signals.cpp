#include "posix/signals.hpp"

#include <unistd.h>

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

BlockedSignals::BlockedSignals(const SignalSet& signals) {
  ::sigprocmask(SIG_BLOCK, &signals.get(), &previous_);
}

BlockedSignals::~BlockedSignals() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int waitForSignal(const SignalSet& signals, SignalArrival& arrival) {
  siginfo_t info{};
  const int signal = ::sigwaitinfo(&signals.get(), &info);
  if (signal < 0) return errno;
  arrival.signal = signal;
  arrival.code = info.si_code;
  arrival.sender = info.si_pid;
  return 0;
}

void stopThisProcess() { static_cast<void>(::raise(SIGSTOP)); }

bool sentByThisProcess(const SignalArrival& arrival) {
  return arrival.code == SI_USER && arrival.sender == ::getpid();
}

void endBySignal(int signal) {
  restoreDefault(signal);
  SignalSet only;
  only.add(signal);
  unblock(only);
  static_cast<void>(::raise(signal));
  // Reached only for a signal whose default leaves the process running.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace terrain::posix
