#ifndef TERRAIN_TESTS_SUPPORT_CHILD_PROCESS_HPP_
#define TERRAIN_TESTS_SUPPORT_CHILD_PROCESS_HPP_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/program_run.hpp"

namespace terrain::testing_support {

// How a child's standard streams are set up. By default standard input,
// output and error are pipes to the test, and SIGPIPE has its default
// action whatever the test inherited.
struct ChildSetup {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::filesystem::path cwd;
  // When not empty, standard output is this file, opened for writing,
  // instead of a pipe (for example /dev/full).
  std::filesystem::path stdoutFile;
  bool closeStdin = false;     // the child starts with standard input closed
  bool closeStdout = false;    // the child starts with standard output closed
  bool ignoreSigpipe = false;  // the child starts with SIGPIPE ignored
};

// A program running beside the test, fed and read through pipes, that never
// outlives its deadline: whatever waits on it gives up when the deadline
// has passed, and a child still running then is killed.
class ChildProcess {
 public:
  // How long a child may take, from its start to its end: far longer than
  // any test needs, even under the sanitizers.
  static constexpr std::chrono::seconds kDeadline{60};

  // Starts the child, or aborts the test program when it cannot.
  explicit ChildProcess(const ChildSetup& setup);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills and reaps a child still running.
  ~ChildProcess();

  // Writes `text` to the child's standard input, collecting its output
  // meanwhile. Returns false when the child stopped reading or the deadline
  // passed first.
  bool write(std::string_view text);

  // Returns the next line of the child's standard output, without its LF,
  // or nothing when the output ended or the deadline passed first.
  std::optional<std::string> readLine();

  // Closes the reading end of the child's standard output: its reader is
  // gone.
  void closeOutput();

  // Closes the child's standard input, collects its output up to the end
  // and waits for it to end; kills it when the deadline passes first.
  ProgramResult finish();

 private:
  // Waits up to the deadline for one of the pipes to be ready, and moves
  // what it can: `input` to the child, its output to out_ and err_.
  void pump(std::string_view& input);
  // Writes what it can of `input` to the child.
  void feed(std::string_view& input);
  // Reads what `fd` holds onto `collected`; closes `fd` at its end.
  static void collect(int& fd, std::string& collected);
  bool pastDeadline() const;

  std::chrono::steady_clock::time_point deadline_;
  pid_t pid_ = -1;
  int stdin_ = -1;  // our ends of the pipes, -1 once closed
  int stdout_ = -1;
  int stderr_ = -1;
  std::string out_;
  std::string err_;
  std::size_t outRead_ = 0;  // bytes of out_ already returned by readLine
  bool exited_ = false;
};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_CHILD_PROCESS_HPP_
