#include "tests/support/program_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>

#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

// POSIX has programs declare it themselves; glibc's <unistd.h> does only
// under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace terrain::testing_support {
namespace fs = std::filesystem;

ProgramResult runProgram(const std::vector<std::string>& argv,
                         const fs::path& cwd) {
  const TempDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = capture.path() / "stderr";

  // The child changes into `cwd` itself, so that this process's working
  // directory is never touched while tests run.
  std::vector<std::string> shellArgv = {"/bin/sh", "-c",
                                        "cd \"$1\" && shift && exec \"$@\"",
                                        "run", cwd.string()};
  shellArgv.insert(shellArgv.end(), argv.begin(), argv.end());
  std::vector<char*> cArgv;
  cArgv.reserve(shellArgv.size() + 1);
  std::transform(shellArgv.begin(), shellArgv.end(), std::back_inserter(cArgv),
                 [](std::string& arg) { return arg.data(); });
  cArgv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawnError =
      posix_spawn(&pid, "/bin/sh", &actions, nullptr, cArgv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    std::cerr << "cannot start /bin/sh: " << std::strerror(spawnError)
              << std::endl;
    std::abort();
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) std::abort();
  }
  ProgramResult result;
  result.exitStatus =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

ProgramResult runProgram(const std::vector<std::string>& argv,
                         const fs::path& cwd, const std::string& input) {
  ChildSetup setup;
  setup.argv = argv;
  setup.cwd = cwd;
  ChildProcess child(setup);
  child.write(input);
  return child.finish();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

ProgramResult ProgramTest::run(const std::vector<std::string>& args) const {
  return runProgram(argv(args), dir());
}

ProgramResult ProgramTest::run(const std::vector<std::string>& args,
                               const std::string& input) const {
  return runProgram(argv(args), dir(), input);
}

std::vector<std::string> ProgramTest::argv(
    const std::vector<std::string>& args) const {
  std::vector<std::string> all = {program_};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace terrain::testing_support
