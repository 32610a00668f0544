#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <utility>

#include "posix/environment.hpp"
#include "tests/support/files.hpp"
#include "tests/support/pseudo_terminal.hpp"

namespace terrain::testing_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Input = LaunchOptions::Input;
using Output = LaunchOptions::Output;
using Errors = LaunchOptions::Errors;

constexpr std::chrono::milliseconds kPollInterval{5};
constexpr std::size_t kReadChunk = 4096;
constexpr int kCannotExec = 127;
constexpr int kSignalExitBase = 128;
constexpr int kStreams = 3;  // standard input, output and error
constexpr mode_t kShellCreateMode = 0666;
constexpr mode_t kCaptureMode = 0600;

[[noreturn]] void abortTests(const std::string& what, int errorNumber) {
  std::cerr << what << ": " << std::strerror(errorNumber) << std::endl;
  std::abort();
}

// What awaitExec saw besides an errno: the exec, or no word by the deadline.
constexpr int kStarted = 0;
constexpr int kStillStarting = -1;

// Waits on the child's report pipe, which closes at its exec, and returns
// kStarted then, the errno it sent when the start failed, or kStillStarting
// at `deadline` (a child blocked before its exec, opening a FIFO no one
// reads, say, must not stall the tests). Closes `report`.
int awaitExec(int report, Clock::time_point deadline) {
  pollfd started = {report, POLLIN, 0};
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  int ready = 0;
  do {
    ready = ::poll(&started, 1, static_cast<int>(limit.count()));
  } while (ready < 0 && errno == EINTR);
  int error = kStillStarting;
  if (ready > 0) {
    ssize_t got = 0;
    do {
      got = ::read(report, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof error) error = kStarted;
  }
  ::close(report);
  return error;
}

// Opens `path` for the program, closed in the test's own children unless
// made one of their standard streams; aborts the test program when it
// cannot.
int openForChild(const fs::path& path, int flags, mode_t mode = 0) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) abortTests("cannot open " + path.string(), errno);
  return fd;
}

// Returns the reading and the writing end of a new pipe, closed in children
// unless made one of their standard streams.
std::pair<int, int> makePipe() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) abortTests("cannot make a pipe", errno);
  return {ends[0], ends[1]};
}

void closeEnd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Ignores SIGPIPE while it lives, so that writing to a program that no
// longer reads fails with EPIPE instead of ending the test program.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
  }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;
  ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

// Reads what `fd` holds onto `collected`; closes `fd` at its end. Returns
// whether it read anything.
bool collect(int& fd, std::string& collected) {
  char chunk[kReadChunk];
  const ssize_t got = ::read(fd, chunk, sizeof chunk);
  if (got > 0) {
    collected.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
  if (got == 0 || (errno != EAGAIN && errno != EINTR)) closeEnd(fd);
  return false;
}

// Writes what it can of `input` to `fd`; closes `fd` when nothing reads it.
void feed(int& fd, std::string_view& input) {
  const SigpipeIgnored ignored;
  const ssize_t written = ::write(fd, input.data(), input.size());
  if (written > 0) {
    input.remove_prefix(static_cast<std::size_t>(written));
  } else if (errno != EAGAIN && errno != EINTR) {
    closeEnd(fd);
  }
}

// Everything the child needs, made before fork: after it, the child makes
// only async-signal-safe calls.
struct ChildPlan {
  std::vector<char*> argv;
  const char* cwd;
  int streams[kStreams];  // what becomes descriptors 0, 1, 2; -1: closed
  int terminal;           // the controlling terminal to be, or -1
  int report;             // where the child writes errno when it fails
  bool ownGroup;          // the child leads a process group of its own
  sigset_t ignored;
  sigset_t blocked;
};

// Reports errno to the test and ends the child.
[[noreturn]] void failChild(int report) {
  const int error = errno;
  [[maybe_unused]] const ssize_t written =
      ::write(report, &error, sizeof error);
  ::_exit(kCannotExec);
}

[[noreturn]] void runChild(const ChildPlan& plan) {
  struct sigaction action {};
  ::sigemptyset(&action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    action.sa_handler =
        ::sigismember(&plan.ignored, signal) == 1 ? SIG_IGN : SIG_DFL;
    ::sigaction(signal, &action, nullptr);
  }
  if (plan.terminal >= 0 &&
      (::setsid() < 0 || ::ioctl(plan.terminal, TIOCSCTTY, 0) != 0)) {
    failChild(plan.report);
  }
  if (plan.ownGroup && plan.terminal < 0 && ::setpgid(0, 0) != 0) {
    failChild(plan.report);
  }
  for (int target = 0; target < kStreams; ++target) {
    const int fd = plan.streams[target];
    if (fd >= 0 && ::dup2(fd, target) < 0) failChild(plan.report);
  }
  // Last, so that nothing placed above could take their places.
  for (int target = 0; target < kStreams; ++target) {
    if (plan.streams[target] < 0) ::close(target);
  }
  if (::chdir(plan.cwd) != 0) failChild(plan.report);
  ::sigprocmask(SIG_SETMASK, &plan.blocked, nullptr);
  ::execve(plan.argv[0], plan.argv.data(), posix::environment());
  failChild(plan.report);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const fs::path& cwd, const LaunchOptions& options)
    : program_(argv.at(0)), deadline_(Clock::now() + kDeadline) {
  std::vector<int> childEnds;  // the test's copies, closed once forked
  const auto forChild = [&childEnds](int fd) {
    childEnds.push_back(fd);
    return fd;
  };
  const auto capture = [&](const char* name, fs::path& file) {
    file = capture_.path() / name;
    return forChild(
        openForChild(file, O_WRONLY | O_CREAT | O_TRUNC, kCaptureMode));
  };
  const auto pipeTo = [&](int& testEnd, bool childReads) {
    const auto [readEnd, writeEnd] = makePipe();
    testEnd = childReads ? writeEnd : readEnd;
    return forChild(childReads ? readEnd : writeEnd);
  };

  ChildPlan plan{};
  plan.terminal = -1;
  int* const streams = plan.streams;
  std::fill_n(streams, kStreams, -1);
  if (options.terminal != nullptr) {
    plan.terminal =
        forChild(openForChild(options.terminal->path(), O_RDWR | O_NOCTTY));
  }
  const bool wantsTerminal =
      options.in == Input::kTerminal || options.err == Errors::kTerminal;
  if (wantsTerminal && plan.terminal < 0) {
    abortTests("a terminal stream without LaunchOptions::terminal", EINVAL);
  }

  switch (options.in) {
    case Input::kEmpty:
      streams[0] = forChild(openForChild("/dev/null", O_RDONLY));
      break;
    case Input::kPipe:
      streams[0] = pipeTo(stdin_, true);
      break;
    case Input::kClosed:
      break;
    case Input::kTerminal:
      streams[0] = plan.terminal;
      break;
  }
  switch (options.out) {
    case Output::kCaptured:
      streams[1] = capture("stdout", outFile_);
      break;
    case Output::kPipe:
      streams[1] = pipeTo(stdout_, false);
      break;
    case Output::kClosed:
      break;
    case Output::kFile:
      streams[1] = forChild(openForChild(
          cwd / options.file, O_WRONLY | O_CREAT | O_TRUNC, kShellCreateMode));
      break;
    case Output::kBrokenPipe:
      streams[1] = pipeTo(stdout_, false);
      closeEnd(stdout_);
      break;
    case Output::kNonBlockingPipe:
      streams[1] = pipeTo(stdout_, false);
      if (::fcntl(streams[1], F_SETFL, O_NONBLOCK) != 0) {
        abortTests("cannot make a pipe non-blocking", errno);
      }
      break;
  }
  switch (options.err) {
    case Errors::kCaptured:
      streams[2] = capture("stderr", errFile_);
      break;
    case Errors::kPipe:
      streams[2] = pipeTo(stderr_, false);
      break;
    case Errors::kTerminal:
      streams[2] = plan.terminal;
      break;
    case Errors::kClosed:
      break;
    case Errors::kBrokenPipe:
      streams[2] = pipeTo(stderr_, false);
      closeEnd(stderr_);
      break;
  }
  for (const int fd : {stdin_, stdout_, stderr_}) {
    // Neither side ever waits on the other while both have work to do.
    if (fd >= 0 && ::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
      abortTests("cannot make a pipe non-blocking", errno);
    }
  }

  std::vector<std::string> args = argv;
  for (std::string& arg : args) plan.argv.push_back(arg.data());
  plan.argv.push_back(nullptr);
  const std::string cwdText = cwd.string();
  plan.cwd = cwdText.c_str();
  plan.ownGroup = options.ownProcessGroup;
  ::sigemptyset(&plan.ignored);
  for (const int signal : options.ignoredSignals) {
    ::sigaddset(&plan.ignored, signal);
  }
  ::sigemptyset(&plan.blocked);
  for (const int signal : options.blockedSignals) {
    ::sigaddset(&plan.blocked, signal);
  }
  const auto [report, reportToTest] = makePipe();
  plan.report = reportToTest;

  pid_ = ::fork();
  if (pid_ < 0) abortTests("cannot fork", errno);
  if (pid_ == 0) runChild(plan);
  for (const int fd : childEnds) ::close(fd);
  ::close(plan.report);
  switch (const int error = awaitExec(report, deadline_)) {
    case kStarted:
      break;
    case kStillStarting:
      ::kill(pid_, SIGKILL);
      std::cerr << "cannot start " << program_ << " in " << cwdText
                << ": it did not reach its exec before the deadline"
                << std::endl;
      std::abort();
    default:
      abortTests("cannot start " + program_ + " in " + cwdText, error);
  }
}

ChildProcess::~ChildProcess() {
  closeEnd(stdin_);
  closeEnd(stdout_);
  closeEnd(stderr_);
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool ChildProcess::pastDeadline() const { return Clock::now() >= deadline_; }

void ChildProcess::pump(std::string_view& input,
                        std::chrono::milliseconds timeout) {
  pollfd fds[kStreams];
  nfds_t count = 0;
  const bool feeding = stdin_ >= 0 && !input.empty();
  if (feeding) fds[count++] = {stdin_, POLLOUT, 0};
  for (const int fd : {stdout_, stderr_}) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - Clock::now());
  const auto wait = std::clamp(left, std::chrono::milliseconds(0), timeout);
  if (::poll(fds, count, static_cast<int>(wait.count())) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (feeding && fds[i].fd == stdin_) {
      feed(stdin_, input);
    } else if (fds[i].fd == stdout_) {
      collect(stdout_, out_);
    } else {
      collect(stderr_, err_);
    }
  }
}

bool ChildProcess::write(std::string_view text) {
  while (!text.empty()) {
    if (stdin_ < 0 || pastDeadline()) return false;
    pump(text, kDeadline);
  }
  return true;
}

std::optional<std::string> ChildProcess::readLine() { return readUntil('\n'); }

std::optional<std::string> ChildProcess::readUntil(char lineEnd) {
  for (;;) {
    const std::size_t end = out_.find(lineEnd, outRead_);
    if (end != std::string::npos) {
      std::string line = out_.substr(outRead_, end - outRead_);
      outRead_ = end + 1;
      return line;
    }
    if (stdout_ < 0 || pastDeadline()) return std::nullopt;
    std::string_view nothing;
    pump(nothing, kDeadline);
  }
}

ProgramResult ChildProcess::finish(const std::function<void()>& whileWaiting) {
  closeEnd(stdin_);
  ProgramResult result;
  int status = 0;
  for (;;) {
    std::string_view nothing;
    pump(nothing, kPollInterval);
    if (whileWaiting) whileWaiting();
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR) abortTests("cannot wait", errno);
    if (!result.timedOut && pastDeadline()) {
      ADD_FAILURE() << program_ << " ran past its deadline and was killed";
      result.timedOut = true;
      ::kill(pid_, SIGKILL);
    }
  }
  reaped_ = true;
  // All the program wrote is in the pipes now; anything it left running
  // that holds them open speaks no more for it.
  while (stdout_ >= 0 && collect(stdout_, out_)) {
  }
  while (stderr_ >= 0 && collect(stderr_, err_)) {
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status)
                                        : kSignalExitBase + WTERMSIG(status);
  result.out = outFile_.empty() ? out_ : readFile(outFile_);
  result.err = errFile_.empty() ? err_ : readFile(errFile_);
  return result;
}

bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit,
               const std::function<void()>& whileWaiting) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (whileWaiting) whileWaiting();
    if (condition()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace terrain::testing_support
