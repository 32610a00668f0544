#include "posix/signals.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

namespace terrain::posix {
namespace {

// The signals a process may end by or be stopped with, with the names
// shells and kill(1) give them; a slot this system has no signal for is 0.
constexpr std::array<std::pair<int, std::string_view>, 30> kSignalNames = {{
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
    {SIGILL, "SIGILL"},       {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
    {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
    {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    {SIGCHLD, "SIGCHLD"},     {SIGCONT, "SIGCONT"}, {SIGSTOP, "SIGSTOP"},
    {SIGTSTP, "SIGTSTP"},     {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"},
    {SIGURG, "SIGURG"},       {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGSYS, "SIGSYS"},
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#else
    {0, "SIGPWR"},
#endif
#ifdef SIGPOLL
    {SIGPOLL, "SIGPOLL"},
#else
    {0, "SIGPOLL"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#else
    {0, "SIGSTKFLT"},
#endif
}};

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

void stopThisProcess() { static_cast<void>(::raise(SIGSTOP)); }

bool sentByThisProcess(const SignalArrival& arrival) {
  return arrival.code == SI_USER && arrival.sender == ::getpid();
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

std::string signalName(int signal) {
  for (const auto& [number, name] : kSignalNames) {
    if (number == signal && number != 0) return std::string(name);
  }
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    // Counted from the nearer end of the range, as kill -l names them.
    const int fromFirst = signal - SIGRTMIN;
    const int fromLast = SIGRTMAX - signal;
    if (fromFirst == 0) return "SIGRTMIN";
    if (fromLast == 0) return "SIGRTMAX";
    return fromFirst <= fromLast ? "SIGRTMIN+" + std::to_string(fromFirst)
                                 : "SIGRTMAX-" + std::to_string(fromLast);
  }
  return "signal " + std::to_string(signal);
}

int signalNumber(std::string_view name) {
  for (const auto& [number, known] : kSignalNames) {
    if (known == name) return number;
  }
  return 0;
}

}  // namespace terrain::posix
