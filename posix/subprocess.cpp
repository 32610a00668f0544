#include "posix/subprocess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

#include "posix/descriptor.hpp"
#include "posix/environment.hpp"
#include "posix/read_at.hpp"

namespace terrain::posix {
namespace {

constexpr const char* kShell = "/bin/sh";
// The status of a child that could not exec, as shells give it.
constexpr int kCannotExec = 127;
// What is read of a program to judge it: as much of its first line as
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

// Returns the first bytes of the file `path`, "" when it cannot be read.
std::string head(const std::string& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return "";
  std::string bytes(kHeadBytes, '\0');
  std::size_t got = 0;
  if (readAt(file.get(), 0, bytes.data(), bytes.size(), got) != 0) return "";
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

// Everything the child needs, made before vfork(): the child shares this
// process's memory until it execs, and only reads it, but for `error`, and
// makes only async-signal-safe calls.
struct ChildPlan {
  std::vector<char*> argv;
  int outputFd;
  std::vector<int> atDefault;
  pid_t parent;
  volatile int error;  // errno of the child that could not exec, or 0
};

// Leaves errno for the parent and ends the child that could not exec.
[[noreturn]] void failChild(ChildPlan& plan) {
  plan.error = errno;
  ::_exit(kCannotExec);
}

[[noreturn]] void runChild(ChildPlan& plan) {
  // A group of its own: what is sent to the parent's group, or typed at
  // the terminal, reaches the parent alone, which passes it on once.
  ::setpgid(0, 0);
#ifdef __linux__
  // A parent killed outright, SIGKILL and all, leaves no child behind; one
  // that went before this call is seen by the new parent's id.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != plan.parent) ::_exit(kCannotExec);
#endif
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : plan.atDefault) ::sigaction(signal, &action, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::dup2(plan.outputFd, STDOUT_FILENO) < 0 ||
      ::dup2(plan.outputFd, STDERR_FILENO) < 0) {
    failChild(plan);
  }
  ::execve(plan.argv[0], plan.argv.data(), environment());
  failChild(plan);
}

// Waits for the child `pid`, which is ending, and reaps it.
void reapNow(pid_t pid) {
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = ::waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
}

// Starts args[0] with `args` in a process group of its own, and returns the
// error number of the failed start, 0 once it has exec'd as `pid`.
int spawn(const std::vector<std::string>& args, int outputFd,
          const SignalSet& atDefault, pid_t& pid) {
  ChildPlan plan;
  plan.argv.reserve(args.size() + 1);
  // execve takes char* const[] for C's sake and never writes through it.
  std::transform(
      args.begin(), args.end(), std::back_inserter(plan.argv),
      [](const std::string& arg) { return const_cast<char*>(arg.c_str()); });
  plan.argv.push_back(nullptr);
  plan.outputFd = outputFd;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (atDefault.has(signal)) plan.atDefault.push_back(signal);
  }
  plan.parent = ::getpid();
  plan.error = 0;
  // vfork, as posix_spawn does: no copy of this process's memory for a
  // child that only execs, and this process goes on only once the child
  // has exec'd (its group made) or ended.
  // cppcheck-suppress vforkCalled ; fork copies the process for each build
  pid = ::vfork();
  if (pid < 0) return errno;
  if (pid == 0) runChild(plan);
  const int error = plan.error;
  if (error == 0) return 0;
  reapNow(pid);
  pid = -1;
  return error;
}

// How the child stands after a look at it.
enum class ChildState { kRunning, kEnded, kStopped, kFailed };

// Looks whether the child `pid` has ended, and reaps it then, or has
// stopped, leaving its wait status in `status`; kFailed, with errno set,
// when it cannot be waited for.
ChildState lookAtChild(pid_t pid, int& status) {
  const pid_t changed = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
  if (changed == pid) {
    return WIFSTOPPED(status) ? ChildState::kStopped : ChildState::kEnded;
  }
  if (changed < 0 && errno != EINTR) return ChildState::kFailed;
  return ChildState::kRunning;
}

// Sends `signal` to the process group `group` leads, and to the process
// `group` itself should it have left that group.
void signalGroup(pid_t group, int signal) {
  if (::kill(-group, signal) != 0 || ::getpgid(group) != group) {
    ::kill(group, signal);
  }
}

}  // namespace

Spawned spawnProgram(const std::vector<std::string>& args, int outputFd,
                     const SignalSet& atDefault) {
  Spawned spawned;
  spawned.error = spawn(args, outputFd, atDefault, spawned.pid);
  if (spawned.error == ENOEXEC && isTextScript(args[0])) {
    // A script without a "#!" line is run by the shell, as a shell would
    // have run it; the arguments still reach it as they are, never parsed.
    std::vector<std::string> viaShell = {kShell};
    viaShell.insert(viaShell.end(), args.begin(), args.end());
    spawned.error = spawn(viaShell, outputFd, atDefault, spawned.pid);
  } else if (spawned.error == ENOENT) {
    spawned.missingInterpreter = missingInterpreter(args[0]);
  }
  return spawned;
}

namespace {

// One wait for a child: what came, and how the child stands.
class ChildWait {
 public:
  ChildWait(pid_t pid, const ChildWatch& watch) : pid_(pid), watch_(watch) {}

  // Takes the signal `arrival`, other than SIGCHLD.
  void take(const SignalArrival& arrival) {
    if (arrival.signal == SIGCONT) {
      // This process was stopped and woken: what the child waited for
      // when this process could not give it may be there now.
      if (stopSignal_ != 0) decideOnStop();
      return;
    }
    if (arrival.signal == SIGTSTP) {
      // Ctrl-Z stops a job as a whole: the child's group with this
      // process, and the shell's fg or bg wakes both.
      signalGroup(pid_, SIGSTOP);
      stopThisProcess();
      signalGroup(pid_, SIGCONT);
      return;
    }
    const bool passed = watch_.passOn && watch_.passOn(arrival);
    if (!passed) return;
    signalGroup(pid_, arrival.signal);
    if (end_.firstSignal != 0) return;
    end_.firstSignal = arrival.signal;
    if (watch_.onFirst) watch_.onFirst(arrival.signal);
  }

  // Looks at the child after SIGCHLD or an interrupted wait. Returns true
  // once the wait is over: the child reaped, or an error in end().
  bool lookAgain() {
    int status = 0;
    switch (lookAtChild(pid_, status)) {
      case ChildState::kFailed:
        end_.error = errno;
        return true;
      case ChildState::kEnded:
        end_.waitStatus = status;
        return true;
      case ChildState::kStopped:
        stopSignal_ = WSTOPSIG(status);
        decideOnStop();
        return false;
      case ChildState::kRunning:
        break;
    }
    return false;
  }

  ChildEnd& end() { return end_; }

 private:
  // Has the watch decide on the child stopped by stopSignal_, and wakes it
  // when it says so.
  void decideOnStop() {
    if (watch_.onStop && watch_.onStop(stopSignal_)) {
      stopSignal_ = 0;
      signalGroup(pid_, SIGCONT);
    }
  }

  pid_t pid_;
  const ChildWatch& watch_;
  int stopSignal_ = 0;  // what the child stands stopped by, or 0
  ChildEnd end_;
};

}  // namespace

ChildEnd awaitChild(pid_t pid, const SignalSet& waited,
                    const ChildWatch& watch) {
  ChildWait wait(pid, watch);
  for (;;) {
    SignalArrival arrival;
    const int waitError = waitForSignal(waited, arrival);
    if (waitError == 0 && arrival.signal != SIGCHLD) {
      wait.take(arrival);
      continue;
    }
    if (waitError != 0 && waitError != EINTR) {
      wait.end().error = waitError;
      return wait.end();
    }
    if (wait.lookAgain()) return wait.end();
  }
}

}  // namespace terrain::posix
