#ifndef TERRAIN_TESTS_SUPPORT_CHILD_PROCESS_HPP_
#define TERRAIN_TESTS_SUPPORT_CHILD_PROCESS_HPP_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace terrain::testing_support {

class PseudoTerminal;

// What one run of a program left behind.
struct ProgramResult {
  int exitStatus = -1;    // 0..255, or 128 + signal number when killed
  std::string out;        // standard output, when captured or a pipe
  std::string err;        // standard error, when captured or a pipe
  bool timedOut = false;  // killed for running past its deadline
};

// How to start a program: where its standard streams come from and go, and
// the signal state it inherits, as a parent process or a shell would set
// them up. The defaults are an empty input and both outputs captured.
struct LaunchOptions {
  // Where standard input comes from.
  enum class Input {
    kEmpty,     // /dev/null
    kPipe,      // a pipe fed by ChildProcess::write, closed by finish()
    kClosed,    // descriptor 0 closed, as `<&-` leaves it
    kTerminal,  // `terminal`
  };
  Input in = Input::kEmpty;

  // Where standard output goes.
  enum class Output {
    kCaptured,    // a file, read back into ProgramResult::out at the end
    kPipe,        // a pipe, read by ChildProcess::readLine and collected
    kClosed,      // descriptor 1 closed, as `>&-` leaves it
    kFile,        // `file`, opened as `> file` opens it
    kBrokenPipe,  // a pipe whose reading end is already closed
    // A pipe as kPipe, but with the program's writing end non-blocking, as
    // some language runtimes hand it to their children.
    kNonBlockingPipe,
  };
  Output out = Output::kCaptured;
  // The file of Output::kFile, such as /dev/full; a relative path is taken
  // in the program's directory.
  std::filesystem::path file;

  // Where standard error goes.
  enum class Errors {
    kCaptured,    // a file, read back into ProgramResult::err at the end
    kPipe,        // a pipe, collected into ProgramResult::err
    kTerminal,    // `terminal`
    kClosed,      // descriptor 2 closed, as `2>&-` leaves it
    kBrokenPipe,  // a pipe whose reading end is already closed
  };
  Errors err = Errors::kCaptured;

  // When set, the program leads a session of its own with this as its
  // controlling terminal, so that keys typed there signal it.
  const PseudoTerminal* terminal = nullptr;

  // The program leads a process group of its own, as a shell's job does,
  // so that the group can be signalled without the test.
  bool ownProcessGroup = false;

  // Signals the program starts ignoring, and signals it starts with
  // blocked; every other signal starts at its default action, unblocked.
  std::vector<int> ignoredSignals;
  std::vector<int> blockedSignals;
};

// A program under test, running beside the test, that never outlives its
// deadline: whatever waits on it gives up once the deadline has passed, and
// finish() then kills it and fails the test.
class ChildProcess {
 public:
  // How long a program may take, from its start to its end: far longer than
  // any test needs, even under the sanitizers.
  static constexpr std::chrono::seconds kDeadline{120};

  // Starts `argv` (argv[0] is the program's path) in `cwd` as `options`
  // say, without a shell. Aborts the test program when it cannot be
  // started at all: a stream cannot be opened, `cwd` or argv[0] is missing.
  ChildProcess(const std::vector<std::string>& argv,
               const std::filesystem::path& cwd,
               const LaunchOptions& options = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills and reaps a program still running.
  ~ChildProcess();

  // Returns the program's process id.
  pid_t pid() const { return pid_; }

  // Writes `text` to the program's standard input (Input::kPipe), collecting
  // its piped output meanwhile. Returns false when there is no such pipe,
  // the program stopped reading, or the deadline passed first.
  bool write(std::string_view text);

  // Returns the next line of the program's standard output (Output::kPipe),
  // without its LF, or nothing when the output ended, is no pipe, or the
  // deadline passed first.
  std::optional<std::string> readLine();

  // Returns the program's standard output up to the next `end`, without it,
  // as readLine() does for an LF: for output whose lines end in a lone CR.
  std::optional<std::string> readUntil(char end);

  // Closes the program's standard input, waits until the program has ended
  // while collecting its piped output and calling `whileWaiting` (when set)
  // every few milliseconds, and returns what it left behind. Past the
  // deadline it kills the program, fails the test and says so in timedOut.
  ProgramResult finish(const std::function<void()>& whileWaiting = {});

 private:
  // Waits up to `timeout`, or to the deadline when sooner, for a pipe to be
  // ready, and moves what it can: `input` to the program, its output to
  // out_ and err_.
  void pump(std::string_view& input, std::chrono::milliseconds timeout);
  bool pastDeadline() const;

  std::string program_;
  std::chrono::steady_clock::time_point deadline_;
  TempDir capture_;
  std::filesystem::path outFile_;  // the captured streams, "" when not
  std::filesystem::path errFile_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int stdin_ = -1;  // the test's ends of the pipes, -1 when none or closed
  int stdout_ = -1;
  int stderr_ = -1;
  std::string out_;
  std::string err_;
  std::size_t outRead_ = 0;  // bytes of out_ already returned by readLine
};

// Waits until `condition` holds, for at most `limit`, polling every few
// milliseconds and calling `whileWaiting` (when set) meanwhile. Returns
// whether it came to hold.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit,
               const std::function<void()>& whileWaiting = {});

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_CHILD_PROCESS_HPP_
