/*
 * Starts a program by fork and execve with chosen streams, signal state and directory, and
 * collects its exit status and output. The LaunchedProgram constructor gathers paths, pipes and
 * pointers in a ChildPlan, which runChild carries out in the child. Captured output comes back
 * through files in capture_, or for standard error through a pipe that drainErrors empties while
 * finish polls. Once finish has reaped the child it sets ended_, which tells the destructor
 * whether there is still a process to kill and wait for.
 */
#include "tests/support/launch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "tests/support/files.hpp"
#include "tests/support/pseudo_terminal.hpp"

// POSIX has programs declare it themselves; glibc's <unistd.h> does only
// under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace terrain::testing_support {
namespace {

namespace fs = std::filesystem;
using Output = LaunchOptions::Output;
using Errors = LaunchOptions::Errors;

constexpr std::chrono::milliseconds kPollInterval{5};
// The exit status of a child that fails before execve takes over, as a shell gives for a command
// it cannot find; finish returns it like any status of the program's own.
constexpr int kCannotExec = 127;
// The umask takes its bits away, as for a shell's `>`: 022 leaves 0644.
constexpr mode_t kShellCreateMode = 0666;
constexpr mode_t kCaptureMode = 0600;

[[noreturn]] void abortTests(const char* what) {
  std::cerr << what << ": " << std::strerror(errno) << std::endl;
  std::abort();
}

// Everything the child needs, made before fork: after it, the child makes
// only async-signal-safe calls.
struct ChildPlan {
  // The pointers in the plan borrow from the constructor's locals, options_ and the terminal,
  // which must stay alive until the fork has copied them.
  std::vector<char*> argv;
  const char* cwd;
  const char* outPath;
  const char* errPath;
  const char* terminalPath;
  int brokenPipe;  // the writing end, for Output::kBrokenPipe
  int errPipe;     // the writing end, for Errors::kPipe
  sigset_t blocked;
  const std::vector<int>* ignored;
  Output out;
  Errors err;
  bool inputClosed;
};

// Puts `fd` on `target`, or leaves the child with kCannotExec.
void place(int fd, int target) {
  // The copy dup2 makes on another number stays open across execve, while the original, being
  // close-on-exec, goes away.
  if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(kCannotExec);
}

[[noreturn]] void runChild(const ChildPlan& plan) {
  // Every signal at its default action, then the plan's ignored ones.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  // execve keeps ignored signals ignored, so without this reset the program would inherit whatever
  // the test program ignores. SIGKILL and SIGSTOP cannot be changed.
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) {
      ::sigaction(signal, &action, nullptr);
    }
  }
  action.sa_handler = SIG_IGN;
  for (const int signal : *plan.ignored) ::sigaction(signal, &action, nullptr);

  int terminal = -1;
  if (plan.terminalPath != nullptr) {
    // A session of its own, whose controlling terminal this becomes.
    ::setsid();
    // Only a session leader without a controlling terminal can take one, hence setsid before the
    // ioctl.
    terminal = ::open(plan.terminalPath, O_RDWR | O_CLOEXEC);
#ifdef TIOCSCTTY
    ::ioctl(terminal, TIOCSCTTY, 0);
#endif
    place(terminal, STDIN_FILENO);
  } else {
    place(::open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
  }
  switch (plan.out) {
    case Output::kCaptured:
    case Output::kFile:
      place(::open(plan.outPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                   plan.out == Output::kFile ? kShellCreateMode : kCaptureMode),
            STDOUT_FILENO);
      break;
    case Output::kFull:
      place(::open("/dev/full", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);
      break;
    case Output::kBrokenPipe:
      place(plan.brokenPipe, STDOUT_FILENO);
      break;
    case Output::kClosed:
      break;
  }
  switch (plan.err) {
    case Errors::kCaptured:
      place(::open(plan.errPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                   kCaptureMode),
            STDERR_FILENO);
      break;
    case Errors::kPipe:
      place(plan.errPipe, STDERR_FILENO);
      break;
    case Errors::kTerminal:
      place(terminal, STDERR_FILENO);
      break;
    case Errors::kClosed:
      break;
  }
  // Last, so that nothing opened above could take their places.
  if (plan.inputClosed) ::close(STDIN_FILENO);
  if (plan.out == Output::kClosed) ::close(STDOUT_FILENO);
  if (plan.err == Errors::kClosed) ::close(STDERR_FILENO);
  // Comes after the opens, so that their paths resolve from the test program's directory; a
  // relative argv[0], by contrast, is resolved from `cwd`.
  if (::chdir(plan.cwd) != 0) ::_exit(kCannotExec);
  ::sigprocmask(SIG_SETMASK, &plan.blocked, nullptr);
  ::execve(plan.argv[0], plan.argv.data(), environ);
  ::_exit(kCannotExec);
}

}  // namespace

LaunchedProgram::LaunchedProgram(const std::vector<std::string>& argv,
                                 const fs::path& cwd,
                                 const LaunchOptions& options)
    : options_(options) {
  std::vector<std::string> args = argv;
  const std::string cwdText = cwd.string();
  // An absolute `file` replaces `cwd` in the join: `/dev/full` stays as it is, while `out.txt`
  // lands under `cwd`.
  const std::string outPath = options.out == Output::kFile
                                  ? (cwd / options.file).string()
                                  : (capture_.path() / "stdout").string();
  const std::string errPath = (capture_.path() / "stderr").string();

  ChildPlan plan{};
  for (std::string& arg : args) plan.argv.push_back(arg.data());
  plan.argv.push_back(nullptr);
  plan.cwd = cwdText.c_str();
  plan.outPath = outPath.c_str();
  plan.errPath = errPath.c_str();
  plan.terminalPath =
      options.terminal != nullptr ? options.terminal->path().c_str() : nullptr;
  plan.ignored = &options_.ignoredSignals;
  plan.out = options.out;
  plan.err = options.err;
  plan.inputClosed = options.inputClosed;
  ::sigemptyset(&plan.blocked);
  for (const int signal : options.blockedSignals) {
    ::sigaddset(&plan.blocked, signal);
  }
  int brokenPipe[2] = {-1, -1};
  // The reading end is closed before the fork, so neither process holds one and even the program's
  // first write finds no reader.
  if (options.out == Output::kBrokenPipe) {
    if (::pipe2(brokenPipe, O_CLOEXEC) != 0) abortTests("cannot make a pipe");
    ::close(brokenPipe[0]);
  }
  plan.brokenPipe = brokenPipe[1];
  int errPipe[2] = {-1, -1};
  // Only the reading end is made non-blocking: drainErrors must return when the pipe is empty,
  // while the program keeps ordinary blocking writes.
  if (options.err == Errors::kPipe) {
    if (::pipe2(errPipe, O_CLOEXEC) != 0) abortTests("cannot make a pipe");
    ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
  }
  plan.errPipe = errPipe[1];

  pid_ = ::fork();
  if (pid_ < 0) abortTests("cannot fork");
  if (pid_ == 0) runChild(plan);
  if (brokenPipe[1] >= 0) ::close(brokenPipe[1]);
  if (errPipe[1] >= 0) ::close(errPipe[1]);
  errPipe_ = errPipe[0];
}

LaunchedProgram::~LaunchedProgram() {
  // A reaped child's id may already belong to another process, so it must not be signalled after
  // finish.
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (errPipe_ >= 0) ::close(errPipe_);
}

// Reads until the pipe is empty or at its end. finish calls it on each poll, since a program that
// fills the pipe would otherwise block and never end.
void LaunchedProgram::drainErrors() {
  if (errPipe_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(errPipe_, buffer, sizeof buffer);
    if (got > 0) {
      errFromPipe_.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

ProgramResult LaunchedProgram::finish(
    const std::function<void()>& whileWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR) abortTests("cannot wait for a program");
    drainErrors();
    if (whileWaiting) whileWaiting();
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program ran past its deadline and was killed";
      ::kill(pid_, SIGKILL);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  ended_ = true;
  // Picks up what was written between the last poll and the end; the callback likewise runs once
  // more, even for a program that ended before the first poll.
  drainErrors();
  if (whileWaiting) whileWaiting();
  ProgramResult result;
  // Exit status 3 gives 3; death by SIGKILL, signal 9, gives 137.
  result.exitStatus =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (options_.out == Output::kCaptured) {
    result.out = readFile(capture_.path() / "stdout");
  }
  if (options_.err == Errors::kCaptured) {
    result.err = readFile(capture_.path() / "stderr");
  } else if (options_.err == Errors::kPipe) {
    result.err = errFromPipe_;
  }
  return result;
}

bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit,
               const std::function<void()>& whileWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (whileWaiting) whileWaiting();
    // Tested before the deadline, so a zero limit still gets one try and a condition met during
    // the last sleep still counts.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace terrain::testing_support
