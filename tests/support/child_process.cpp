#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <thread>

// POSIX has programs declare it themselves; glibc's <unistd.h> does only
// under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace terrain::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 4096;
constexpr std::chrono::milliseconds kReapInterval{1};
constexpr int kSignalExitBase = 128;

// Ignores SIGPIPE while it lives, so that writing to a child that no longer
// reads fails with EPIPE instead of ending the test program.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;
  ~SigpipeIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

[[noreturn]] void abortWith(const char* what, int errorNumber) {
  std::cerr << what << ": " << std::strerror(errorNumber) << std::endl;
  std::abort();
}

// Makes a pipe whose ends are closed in the child unless made one of its
// standard streams.
void makePipe(int (&ends)[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) abortWith("cannot make a pipe", errno);
}

// Makes the test's end of a pipe non-blocking, so that neither side ever
// waits on the other while both have something to do.
void makeNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    abortWith("cannot make a pipe non-blocking", errno);
  }
}

void closeEnd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int exitStatusOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status)
                           : kSignalExitBase + WTERMSIG(status);
}

}  // namespace

ChildProcess::ChildProcess(const ChildSetup& setup)
    : deadline_(Clock::now() + kDeadline) {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int error[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (setup.closeStdin) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else {
    makePipe(input);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  }
  if (setup.closeStdout) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else if (!setup.stdoutFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     setup.stdoutFile.c_str(), O_WRONLY, 0);
  } else {
    makePipe(output);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  }
  makePipe(error);
  posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);

  // The child's SIGPIPE starts at its default action, whatever the test
  // inherited; a shell ignoring it passes that on through exec.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &sigpipe);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // The child changes into `cwd` itself, so that this process's working
  // directory is never touched while tests run.
  std::vector<std::string> shellArgv = {
      "/bin/sh", "-c",
      std::string(setup.ignoreSigpipe ? "trap '' PIPE; " : "") +
          "cd \"$1\" && shift && exec \"$@\"",
      "run", setup.cwd.string()};
  shellArgv.insert(shellArgv.end(), setup.argv.begin(), setup.argv.end());
  std::vector<char*> cArgv;
  cArgv.reserve(shellArgv.size() + 1);
  std::transform(shellArgv.begin(), shellArgv.end(), std::back_inserter(cArgv),
                 [](std::string& arg) { return arg.data(); });
  cArgv.push_back(nullptr);
  const int spawnError = posix_spawn(&pid_, "/bin/sh", &actions, &attributes,
                                     cArgv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) abortWith("cannot start /bin/sh", spawnError);

  closeEnd(input[0]);
  closeEnd(output[1]);
  closeEnd(error[1]);
  stdin_ = input[1];
  stdout_ = output[0];
  stderr_ = error[0];
  for (const int fd : {stdin_, stdout_, stderr_}) {
    if (fd >= 0) makeNonBlocking(fd);
  }
}

ChildProcess::~ChildProcess() {
  closeEnd(stdin_);
  closeEnd(stdout_);
  closeEnd(stderr_);
  if (!exited_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool ChildProcess::pastDeadline() const { return Clock::now() >= deadline_; }

void ChildProcess::pump(std::string_view& input) {
  pollfd fds[3];
  nfds_t count = 0;
  const bool feeding = stdin_ >= 0 && !input.empty();
  if (feeding) fds[count++] = {stdin_, POLLOUT, 0};
  for (const int fd : {stdout_, stderr_}) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  if (count == 0) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - Clock::now());
  const int timeout = static_cast<int>(std::max<long long>(left.count(), 0));
  if (::poll(fds, count, timeout) <= 0) return;

  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (feeding && fds[i].fd == stdin_) {
      feed(input);
    } else if (fds[i].fd == stdout_) {
      collect(stdout_, out_);
    } else {
      collect(stderr_, err_);
    }
  }
}

void ChildProcess::feed(std::string_view& input) {
  const SigpipeIgnored ignored;
  const ssize_t written = ::write(stdin_, input.data(), input.size());
  if (written > 0) {
    input.remove_prefix(static_cast<std::size_t>(written));
  } else if (errno != EAGAIN && errno != EINTR) {
    closeEnd(stdin_);  // the child no longer reads
  }
}

void ChildProcess::collect(int& fd, std::string& collected) {
  char chunk[kReadChunk];
  const ssize_t got = ::read(fd, chunk, sizeof chunk);
  if (got > 0) {
    collected.append(chunk, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    closeEnd(fd);
  }
}

bool ChildProcess::write(std::string_view text) {
  while (!text.empty()) {
    if (stdin_ < 0 || pastDeadline()) return false;
    pump(text);
  }
  return true;
}

std::optional<std::string> ChildProcess::readLine() {
  for (;;) {
    const std::size_t end = out_.find('\n', outRead_);
    if (end != std::string::npos) {
      std::string line = out_.substr(outRead_, end - outRead_);
      outRead_ = end + 1;
      return line;
    }
    if (stdout_ < 0 || pastDeadline()) return std::nullopt;
    std::string_view nothing;
    pump(nothing);
  }
}

void ChildProcess::closeOutput() { closeEnd(stdout_); }

ProgramResult ChildProcess::finish() {
  closeEnd(stdin_);
  std::string_view nothing;
  while ((stdout_ >= 0 || stderr_ >= 0) && !pastDeadline()) pump(nothing);
  ProgramResult result;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR)
      abortWith("cannot wait for a child", errno);
    if (pastDeadline()) {
      result.timedOut = true;
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(kReapInterval);
  }
  exited_ = true;
  result.exitStatus = exitStatusOf(status);
  result.out = out_;
  result.err = err_;
  return result;
}

}  // namespace terrain::testing_support
