#include "posix/subprocess.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
                       argv.data(), environment());
}

// Reaps the child `pid` if it has ended, leaving its wait status in
// `status`. Returns 1 when it has, 0 while it runs, or -1 with errno set
// when it cannot be waited for.
int reap(pid_t pid, int& status) {
  const pid_t ended = ::waitpid(pid, &status, WNOHANG);
  if (ended == pid) return 1;
  if (ended < 0 && errno != EINTR) return -1;
  return 0;
}

}  // namespace

Spawned spawnProgram(const std::vector<std::string>& args, int outputFd,
                     const SignalSet& atDefault) {
  SpawnActions actions;
  ::posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDERR_FILENO);
  SpawnAttributes attributes;
  const SignalSet noSignals;
  ::posix_spawnattr_setsigmask(attributes.get(), &noSignals.get());
  ::posix_spawnattr_setsigdefault(attributes.get(), &atDefault.get());
  ::posix_spawnattr_setflags(
      attributes.get(),
      static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

  Spawned spawned;
  spawned.error = spawn(args, actions, attributes, spawned.pid);
  if (spawned.error == ENOEXEC && isTextScript(args[0])) {
    // A script without a "#!" line is run by the shell, as a shell would
    // have run it; the arguments still reach it as they are, never parsed.
    std::vector<std::string> viaShell = {kShell};
    viaShell.insert(viaShell.end(), args.begin(), args.end());
    spawned.error = spawn(viaShell, actions, attributes, spawned.pid);
  } else if (spawned.error == ENOENT) {
    spawned.missingInterpreter = missingInterpreter(args[0]);
  }
  return spawned;
}

ChildEnd awaitChild(pid_t pid, const SignalSet& waited,
                    const std::function<bool(const SignalArrival&)>& passOn,
                    const std::function<void(int)>& onFirst) {
  ChildEnd end;
  for (;;) {
    SignalArrival arrival;
    const int waitError = waitForSignal(waited, arrival);
    if (waitError == 0 && arrival.signal != SIGCHLD) {
      if (passOn(arrival)) ::kill(pid, arrival.signal);
      if (end.firstSignal == 0) {
        end.firstSignal = arrival.signal;
        if (onFirst) onFirst(arrival.signal);
      }
      continue;
    }
    if (waitError != 0 && waitError != EINTR) {
      end.error = waitError;
      return end;
    }
    // SIGCHLD, or the wait was interrupted: see whether the child ended.
    const int reaped = reap(pid, end.waitStatus);
    if (reaped < 0) {
      end.error = errno;
      return end;
    }
    if (reaped > 0) return end;
  }
}

pid_t processGroupOf(pid_t pid) { return ::getpgid(pid); }

pid_t ownProcessGroup() { return ::getpgrp(); }

bool leadsSession() { return ::getsid(0) == ::getpid(); }

}  // namespace terrain::posix
