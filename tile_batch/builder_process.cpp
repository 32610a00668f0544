#include "tile_batch/builder_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>

#include "posix/descriptor.hpp"
#include "posix/environment.hpp"
#include "posix/read_at.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr const char* kShell = "/bin/sh";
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
// What is read of a builder to judge it: as much of its first line as
// shells look at, and the start of an executable file format.
constexpr std::size_t kHeadBytes = 256;
constexpr std::string_view kElfMagic =
    "\x7f"
    "ELF";
constexpr std::string_view kInterpreterMark = "#!";
constexpr std::string_view kBlanks = " \t";
// What ends the interpreter's name for the system: a CR is part of it, as
// in the "#!/bin/sh\r" of a script saved with CR LF line ends.
constexpr std::string_view kInterpreterEnd{" \t\n\0", 4};

// The stop signal that came between builds, or 0. A signal handler can
// reach nothing but process-wide state, so this one flag is kept here; it is
// set only by noteStop and read only through Supervision::stopRequested.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void noteStop(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}

// Owns the file actions of one spawn.
class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// Owns the attributes of one spawn.
class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

// Blocks a set of signals for its lifetime and then restores the mask.
class BlockedSignals {
 public:
  explicit BlockedSignals(const sigset_t& signals) {
    ::sigprocmask(SIG_BLOCK, &signals, &previous_);
  }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  ~BlockedSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

// Returns the first bytes of the file `path`, "" when it cannot be read.
std::string head(const std::string& path) {
  const posix::Descriptor file(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return "";
  std::string bytes(kHeadBytes, '\0');
  std::size_t got = 0;
  if (posix::readAt(file.get(), 0, bytes.data(), bytes.size(), got) != 0) {
    return "";
  }
  bytes.resize(got);
  return bytes;
}

// Returns true when the file `path` is a script as shells judge one: not an
// executable file format, and no NUL byte in its first line.
bool isTextScript(const std::string& path) {
  const std::string bytes = head(path);
  if (bytes.compare(0, kElfMagic.size(), kElfMagic) == 0) return false;
  const std::string_view firstLine =
      std::string_view(bytes).substr(0, bytes.find('\n'));
  return firstLine.find('\0') == std::string_view::npos;
}

// Returns the interpreter that the "#!" line of the file `path` names when
// no file of that name exists, "" otherwise.
std::string missingInterpreter(const std::string& path) {
  const std::string bytes = head(path);
  if (bytes.compare(0, kInterpreterMark.size(), kInterpreterMark) != 0) {
    return "";
  }
  const std::size_t start =
      bytes.find_first_not_of(kBlanks, kInterpreterMark.size());
  if (start == std::string::npos) return "";
  const std::size_t end = bytes.find_first_of(kInterpreterEnd, start);
  std::string interpreter = bytes.substr(start, end - start);
  if (::access(interpreter.c_str(), F_OK) == 0) return "";
  return interpreter;
}

// Starts args[0] with `args`, and returns posix_spawn's error number, 0 once
// it has started as `pid`.
int spawn(const std::vector<std::string>& args, SpawnActions& actions,
          SpawnAttributes& attributes, pid_t& pid) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // posix_spawn takes char* const[] for C's sake and never writes through it.
  std::transform(
      args.begin(), args.end(), std::back_inserter(argv),
      [](const std::string& arg) { return const_cast<char*>(arg.c_str()); });
  argv.push_back(nullptr);
  return ::posix_spawn(&pid, argv[0], actions.get(), attributes.get(),
                       argv.data(), posix::environment());
}

// Returns true when `info` tells of a signal sent to this process alone,
// with kill() or the like. A signal the terminal sends (on Ctrl-C, or on a
// hang-up) goes to the whole foreground process group, the builder included,
// and is not passed on a second time.
bool sentToThisProcess(const siginfo_t& info) {
  switch (info.si_code) {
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

// Waits for the next of supervision.waited(). Returns the signal, 0 when
// the wait was interrupted, or -1 with errno set when waiting failed.
int nextSignal(const Supervision& supervision, siginfo_t& info) {
  const int signal = ::sigwaitinfo(&supervision.waited(), &info);
  if (signal < 0 && errno == EINTR) return 0;
  return signal;
}

// Reaps the builder `pid` if it has ended, leaving its wait status in
// `status`. Returns 1 when it has, 0 while it runs, or -1 with errno set
// when it cannot be waited for.
int reap(pid_t pid, int& status) {
  const pid_t ended = ::waitpid(pid, &status, WNOHANG);
  if (ended == pid) return 1;
  if (ended < 0 && errno != EINTR) return -1;
  return 0;
}

// Returns "Cannot <what> builder <name>: <why>", such as "Cannot start
// builder ./construct: Permission denied".
std::string builderFailure(std::string_view what, const std::string& name,
                           std::string_view why) {
  return "Cannot " + std::string(what) + " builder " + displayWord(name) +
         ": " + std::string(why);
}

// Waits until the builder `pid` has ended, with supervision.waited()
// blocked, passing a supervised signal on to it.
BuildOutcome waitFor(pid_t pid, const std::string& name,
                     const Supervision& supervision,
                     const std::function<void(int)>& onSignal) {
  BuildOutcome outcome;
  int status = 0;
  for (;;) {
    siginfo_t info{};
    const int signal = nextSignal(supervision, info);
    if (signal > 0 && signal != SIGCHLD) {
      if (sentToThisProcess(info)) ::kill(pid, signal);
      if (outcome.signal == 0) {
        outcome.signal = signal;
        if (onSignal) onSignal(signal);
      }
      continue;
    }
    // SIGCHLD, or the wait was interrupted: see whether the builder ended.
    const int reaped = signal < 0 ? -1 : reap(pid, status);
    if (reaped < 0) {
      outcome.end = BuildOutcome::End::kFailed;
      outcome.failure = builderFailure("wait for", name, std::strerror(errno));
      return outcome;
    }
    if (reaped > 0) break;
  }
  outcome.waitStatus = status;
  if (outcome.signal != 0) outcome.end = BuildOutcome::End::kInterrupted;
  return outcome;
}

}  // namespace

Supervision::Supervision() : stop_(&stopSignal) { ::sigemptyset(&waited_); }

Supervision Supervision::takeOver() {
  Supervision supervision;
  const auto superviseUnlessIgnored = [&supervision](int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler != SIG_IGN) {
      ::sigaddset(&supervision.waited_, signal);
    }
  };
  for (const int signal : kSupervisedSignals) superviseUnlessIgnored(signal);
  // The real-time signals end a process by default as well, and only ever
  // come from outside (kill, sigqueue); the system numbers them at run time.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    superviseUnlessIgnored(signal);
  }
  for (const int signal : kStopSignals) {
    if (::sigismember(&supervision.waited_, signal) != 1) continue;
    struct sigaction stop {};
    stop.sa_handler = noteStop;
    ::sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    ::sigaction(signal, &stop, nullptr);
  }
  // An ignored SIGCHLD would have the system reap every builder on its own,
  // leaving nothing to wait for.
  struct sigaction childDefault {};
  childDefault.sa_handler = SIG_DFL;
  ::sigemptyset(&childDefault.sa_mask);
  ::sigaction(SIGCHLD, &childDefault, nullptr);
  ::sigaddset(&supervision.waited_, SIGCHLD);
  ::sigprocmask(SIG_UNBLOCK, &supervision.waited_, nullptr);
  return supervision;
}

int Supervision::stopRequested() const { return *stop_; }

BuildOutcome runBuilder(const std::vector<std::string>& args, int reportFd,
                        const Supervision& supervision,
                        const std::function<void(int)>& onSignal) {
  // Blocked from before the start until the builder has been reaped: a
  // signal meanwhile waits for sigwaitinfo instead of ending tile_batch
  // with its builder left running.
  const BlockedSignals blocked(supervision.waited());
  BuildOutcome outcome;
  // A stop that came after the sweep last looked starts nothing.
  if (supervision.stopRequested() != 0) {
    outcome.end = BuildOutcome::End::kInterrupted;
    outcome.signal = supervision.stopRequested();
    return outcome;
  }

  SpawnActions actions;
  ::posix_spawn_file_actions_adddup2(actions.get(), reportFd, STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), reportFd, STDERR_FILENO);
  SpawnAttributes attributes;
  sigset_t noSignals;
  ::sigemptyset(&noSignals);
  ::posix_spawnattr_setsigmask(attributes.get(), &noSignals);
  ::posix_spawnattr_setsigdefault(attributes.get(), &supervision.waited());
  ::posix_spawnattr_setflags(
      attributes.get(),
      static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

  pid_t pid = 0;
  int spawnError = spawn(args, actions, attributes, pid);
  std::string interpreter;
  if (spawnError == ENOEXEC && isTextScript(args[0])) {
    // A script without a "#!" line is run by the shell, as a shell would
    // have run it; the arguments still reach it as they are, never parsed.
    std::vector<std::string> viaShell = {kShell};
    viaShell.insert(viaShell.end(), args.begin(), args.end());
    spawnError = spawn(viaShell, actions, attributes, pid);
  } else if (spawnError == ENOENT) {
    interpreter = missingInterpreter(args[0]);
  }
  if (spawnError == 0) return waitFor(pid, args[0], supervision, onSignal);
  outcome.end = BuildOutcome::End::kFailed;
  if (interpreter.empty()) {
    outcome.failure =
        builderFailure("start", args[0], std::strerror(spawnError));
  } else {
    // Quoted as the command line is, so that a CR or a blank in the name
    // shows and the line stays one line.
    outcome.failure =
        builderFailure("start", args[0],
                       "interpreter " + shellWord(interpreter) + " not found");
  }
  return outcome;
}

void endBySignal(int signal) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  static_cast<void>(::raise(signal));
  // Not reached for the signals supervised, whose default ends the process.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace terrain
