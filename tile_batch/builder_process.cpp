#include "tile_batch/builder_process.hpp"

#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string_view>

#include "posix/signals.hpp"
#include "posix/subprocess.hpp"
#include "posix/terminal.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

// Every signal whose default action ends the process and that can be
// caught and that only ever comes from outside: kill(1), the terminal, a
// timer or a resource limit. Those a fault raises (SIGSEGV and the like)
// cannot be held back, and are not here. Named, because the last three
// exist on some systems only.
constexpr std::string_view kSupervisedSignals[] = {
    "SIGINT",    "SIGTERM", "SIGHUP",  "SIGQUIT", "SIGUSR1",
    "SIGUSR2",   "SIGALRM", "SIGPIPE", "SIGXCPU", "SIGXFSZ",
    "SIGVTALRM", "SIGPROF", "SIGPWR",  "SIGPOLL", "SIGSTKFLT",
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

// The terminal lent to a builder's process group while it wants it, taken
// back when the loan ends.
class TerminalLoan {
 public:
  TerminalLoan() = default;
  TerminalLoan(const TerminalLoan&) = delete;
  TerminalLoan& operator=(const TerminalLoan&) = delete;
  ~TerminalLoan() { takeBack(); }

  // Lends the terminal that tile_batch holds in the foreground to `group`.
  // Returns false when tile_batch holds none to lend.
  bool lend(pid_t group) {
    if (terminal_ < 0) terminal_ = posix::foregroundTerminal();
    if (terminal_ < 0 || posix::setForegroundGroup(terminal_, group) != 0) {
      return false;
    }
    lent_ = true;
    everLent_ = true;
    return true;
  }

  // Takes the terminal back, if it is lent.
  void takeBack() {
    if (!lent_) return;
    lent_ = false;
    static_cast<void>(posix::takeForeground(terminal_));
  }

  bool lent() const { return lent_; }
  // Returns true once the terminal was lent in this build.
  bool everLent() const { return everLent_; }

 private:
  int terminal_ = -1;
  bool lent_ = false;
  bool everLent_ = false;
};

// Returns true for the signals by which the keys of a terminal end what
// runs in its foreground.
bool isTerminalKeySignal(int signal) {
  return signal == SIGINT || signal == SIGQUIT;
}

// Waits until the builder `pid` has ended, with supervision.waited()
// held back, passing each supervised signal on to its group once, and
// lending it the terminal when it stops to use it.
BuilderRun waitFor(pid_t pid, const std::string& name,
                   const Supervision& supervision,
                   const BuilderEvents& events) {
  posix::SignalSet passed;
  TerminalLoan loan;
  bool toldOfTerminal = false;
  posix::ChildWatch watch;
  watch.passOn = [&passed](const posix::SignalArrival& arrival) {
    return passesOn(arrival, passed);
  };
  watch.onFirst = events.signalCame;
  watch.onStop = [&](int stop) {
    if (stop == SIGTSTP && loan.lent()) {
      // Ctrl-Z reached the builder, which holds the terminal: the run as a
      // whole stops, as its shell expects of a job, and goes on together.
      loan.takeBack();
      posix::stopThisProcess();
      return loan.lend(pid);
    }
    if (stop != SIGTTIN && stop != SIGTTOU) return false;
    if (loan.lend(pid)) return true;
    if (!toldOfTerminal && events.terminalWanted) events.terminalWanted();
    toldOfTerminal = true;
    return false;
  };
  BuilderRun run;
  const posix::ChildEnd end =
      posix::awaitChild(pid, supervision.waited(), watch);
  loan.takeBack();
  if (end.error != 0) {
    run.build.end = BuildOutcome::End::kFailed;
    run.build.failure =
        builderFailure("wait for", name, std::strerror(end.error));
    return run;
  }
  run.build.waitStatus = end.waitStatus;
  run.signal = end.firstSignal;
  // Keys typed while the builder held the terminal reached it alone; the
  // run ends as they would have ended it.
  if (run.signal == 0 && loan.everLent() && WIFSIGNALED(end.waitStatus) &&
      isTerminalKeySignal(WTERMSIG(end.waitStatus))) {
    run.signal = WTERMSIG(end.waitStatus);
  }
  return run;
}

}  // namespace

bool passesOn(const posix::SignalArrival& arrival, posix::SignalSet& passed) {
  if (posix::sentByThisProcess(arrival) || passed.has(arrival.signal)) {
    return false;
  }
  passed.add(arrival.signal);
  return true;
}

Supervision::Supervision() : stop_(&stopSignal) {}

Supervision Supervision::takeOver() {
  Supervision supervision;
  const auto superviseUnlessIgnored = [&supervision](int signal) {
    if (!posix::isIgnored(signal)) supervision.waited_.add(signal);
  };
  for (const std::string_view name : kSupervisedSignals) {
    if (const int signal = posix::signalNumber(name); signal != 0) {
      superviseUnlessIgnored(signal);
    }
  }
  // The real-time signals end a process by default as well, and only ever
  // come from outside (kill, sigqueue); the system numbers them at run time.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    superviseUnlessIgnored(signal);
  }
  for (const int signal : kStopSignals) {
    if (supervision.waited_.has(signal)) posix::catchSignal(signal, noteStop);
  }
  // An ignored SIGCHLD would have the system reap every builder on its own,
  // leaving nothing to wait for. SIGCONT wakes a wait whose builder wants
  // the terminal once the run is brought to the foreground.
  posix::restoreDefault(SIGCHLD);
  supervision.waited_.add(SIGCHLD);
  supervision.waited_.add(SIGCONT);
  // Ctrl-Z reaches tile_batch's group alone: the wait stops the builder's
  // group with it.
  superviseUnlessIgnored(SIGTSTP);
  posix::unblock(supervision.waited_);
  return supervision;
}

int Supervision::stopRequested() const { return *stop_; }

posix::BlockedSignals Supervision::hold() const {
  return posix::BlockedSignals(waited_);
}

BuilderRun runBuilder(const std::vector<std::string>& args, int reportFd,
                      const Supervision& supervision,
                      const BuilderEvents& events) {
  const posix::Spawned spawned =
      posix::spawnProgram(args, reportFd, supervision.waited());
  if (spawned.error == 0) {
    return waitFor(spawned.pid, args[0], supervision, events);
  }
  BuilderRun run;
  run.build.end = BuildOutcome::End::kFailed;
  if (spawned.missingInterpreter.empty()) {
    run.build.failure =
        builderFailure("start", args[0], std::strerror(spawned.error));
  } else {
    // Quoted as the command line is, so that a CR or a blank in the name
    // shows and the line stays one line.
    run.build.failure = builderFailure(
        "start", args[0],
        "interpreter " + shellWord(spawned.missingInterpreter) + " not found");
  }
  return run;
}

}  // namespace terrain
