#ifndef TERRAIN_POSIX_SIGNALS_HPP_
#define TERRAIN_POSIX_SIGNALS_HPP_

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace terrain::posix {

// A set of signal numbers, empty when made.
class SignalSet {
 public:
  SignalSet() { ::sigemptyset(&set_); }

  // Adds `signal` to the set; a number the system does not know is left
  // out.
  void add(int signal) { ::sigaddset(&set_, signal); }

  // Takes `signal` out of the set.
  void remove(int signal) { ::sigdelset(&set_, signal); }

  // Returns true when `signal` is in the set.
  bool has(int signal) const { return ::sigismember(&set_, signal) == 1; }

  // Returns the set in the form the system's calls take.
  const sigset_t& get() const { return set_; }

 private:
  sigset_t set_{};
};

// Returns true when `signal` is ignored by this process (SIG_IGN), as a
// parent that ran it under nohup, or as a shell's background job, left it.
bool isIgnored(int signal);

// Has `handler` run for each `signal` that comes, with no other signal held
// back meanwhile, and restarts the calls it interrupts.
void catchSignal(int signal, void (*handler)(int));

// Gives `signal` its default action again.
void restoreDefault(int signal);

// Lets every signal of `signals` through that the process holds back.
void unblock(const SignalSet& signals);

// Holds back a set of signals for its lifetime, on top of those already
// held back, and then holds back exactly those that were before: a signal
// that comes meanwhile waits, pending, for waitForSignal() or for the end
// of the hold.
class BlockedSignals {
 public:
  explicit BlockedSignals(const SignalSet& signals);
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  ~BlockedSignals();

 private:
  sigset_t previous_{};
};

// What the system told of one signal that came: its number, its origin
// (si_code: SI_USER for kill(), SI_KERNEL for the kernel's own, and so on)
// and, for one a process sent, the sender's process id.
struct SignalArrival {
  int signal = 0;
  int code = 0;
  pid_t sender = 0;
};

// Waits for the next of `signals`, which the caller holds back, and
// describes it in `arrival`. Returns 0, EINTR when a signal outside the set
// interrupted the wait, or the error number of the failed wait.
int waitForSignal(const SignalSet& signals, SignalArrival& arrival);

// Stops this process, as SIGSTOP does, until something wakes it with
// SIGCONT (a shell's fg), and returns then.
void stopThisProcess();

// Returns true when `arrival` was sent by this process itself: by its own
// kill() or raise(), or by the system for its own write to a pipe without
// a reader (SIGPIPE).
bool sentByThisProcess(const SignalArrival& arrival);

// Ends the process by `signal`, with its default action, as a process that
// never caught it would end; a signal whose default does not end a process
// ends it with EXIT_FAILURE instead.
[[noreturn]] void endBySignal(int signal);

// Returns the name of `signal` as shells and kill(1) give it, such as
// "SIGQUIT", a real-time signal counted from the nearer end of its range as
// kill -l does ("SIGRTMIN+1", "SIGRTMAX-2"), or "signal 42" for one
// without a name here.
std::string signalName(int signal);

// Returns the number of the signal named `name` ("SIGPWR"), or 0 when this
// system has no signal of that name.
int signalNumber(std::string_view name);

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_SIGNALS_HPP_
