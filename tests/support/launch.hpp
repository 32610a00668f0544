#ifndef TERRAIN_TESTS_SUPPORT_LAUNCH_HPP_
#define TERRAIN_TESTS_SUPPORT_LAUNCH_HPP_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::testing_support {

class PseudoTerminal;

// How to start a program: where its standard streams go and the signal
// state it inherits, as a parent process or a shell would set them up.
struct LaunchOptions {
  // Where standard output goes.
  enum class Output {
    kCaptured,    // a file read back into ProgramResult::out
    kClosed,      // descriptor 1 closed, as `>&-` leaves it
    kFull,        // /dev/full: every write fails with "No space left"
    kBrokenPipe,  // a pipe whose reading end is already closed
    kFile,        // `file` in the program's directory, as `> file` opens it
  };
  Output out = Output::kCaptured;
  std::string file;

  // Where standard error goes.
  enum class Errors {
    kCaptured,  // a file read back into ProgramResult::err
    kPipe,      // a pipe, read back into ProgramResult::err
    kTerminal,  // `terminal`
    kClosed,    // descriptor 2 closed, as `2>&-` leaves it
  };
  Errors err = Errors::kCaptured;

  // When set, the program runs in a session of its own with this terminal
  // as its controlling terminal and standard input (otherwise standard
  // input is /dev/null), and standard error goes there when kTerminal.
  const PseudoTerminal* terminal = nullptr;

  // Standard input closed (as `<&-` leaves it) instead of /dev/null.
  bool inputClosed = false;

  // Signals the program starts ignoring, and signals it starts with
  // blocked; every other signal starts at its default action, unblocked.
  std::vector<int> ignoredSignals;
  std::vector<int> blockedSignals;
};

// One started program. Its end is waited for with a deadline, so that a
// program that hangs fails its test instead of stalling the test run.
class LaunchedProgram {
 public:
  // How long a program may run before it is killed and its test failed.
  static constexpr std::chrono::seconds kDeadline{120};

  // Starts `argv` (argv[0] is the program's path) in `cwd`. Aborts the test
  // program when it cannot be started at all.
  LaunchedProgram(const std::vector<std::string>& argv,
                  const std::filesystem::path& cwd,
                  const LaunchOptions& options);
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;
  // Kills the program and waits for it when it is still running.
  ~LaunchedProgram();

  // Returns the program's process id.
  pid_t pid() const { return pid_; }

  // Waits until the program has ended, calling `whileWaiting` (when set)
  // every few milliseconds meanwhile, and returns what it left behind.
  ProgramResult finish(const std::function<void()>& whileWaiting = {});

 private:
  void drainErrors();

  pid_t pid_ = -1;
  bool ended_ = false;
  TempDir capture_;
  int errPipe_ = -1;
  std::string errFromPipe_;
  LaunchOptions options_;
};

// Waits until `condition` holds, for at most `limit`, polling every few
// milliseconds and calling `whileWaiting` (when set) meanwhile. Returns
// whether it came to hold.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit,
               const std::function<void()>& whileWaiting = {});

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_LAUNCH_HPP_
