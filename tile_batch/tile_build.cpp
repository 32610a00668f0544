#include "tile_batch/tile_build.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tile_batch/console.hpp"

// POSIX has programs declare it themselves; glibc's <unistd.h> does only
// under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace terrain {
namespace {

constexpr const char* kBuilder = "./construct";
constexpr const char* kReport = "result";
constexpr const char* kShell = "/bin/sh";
// Why a build could not be carried out; the system's reason follows.
constexpr const char* kCannotCreateReport = "Cannot create report result";
constexpr const char* kCannotReadReport = "Cannot read report result";
constexpr const char* kCannotStartBuilder = "Cannot start builder ./construct";
constexpr const char* kCannotWaitForBuilder =
    "Cannot wait for builder ./construct";
constexpr std::string_view kSuccessLine = "[Finished successfully]";
constexpr std::string_view kDemDirectory = "DEM-3/";
constexpr std::string_view kDemSuffix = ".arr";
constexpr std::string_view kCompressedSuffix = ".gz";
constexpr std::string_view kShellSafeCharacters = "_@%+=:,./-";
constexpr mode_t kReportMode = 0666;

// Returns "<what>: <the system's reason for errorNumber>".
std::string failure(const std::string& what, int errorNumber) {
  return what + ": " + std::strerror(errorNumber);
}

// Owns one open file descriptor and closes it on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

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

bool isShellSafe(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
         (u >= 'A' && u <= 'Z') ||
         kShellSafeCharacters.find(c) != std::string_view::npos;
}

std::string shellQuote(const std::string& arg) {
  bool safe = !arg.empty();
  for (const char c : arg) safe = safe && isShellSafe(c);
  if (safe) return arg;
  std::string quoted = "'";
  for (const char c : arg) {
    // A single quote cannot stand inside single quotes: close, escape, reopen.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Starts the program args[0] with the arguments `args` and `actions`, and
// returns posix_spawn's error number, 0 once it has started as `pid`.
int spawn(const std::vector<std::string>& args, SpawnActions& actions,
          pid_t& pid) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // posix_spawn takes char* const[] for C's sake and never writes through it.
  std::transform(
      args.begin(), args.end(), std::back_inserter(argv),
      [](const std::string& arg) { return const_cast<char*>(arg.c_str()); });
  argv.push_back(nullptr);
  return ::posix_spawn(&pid, argv[0], actions.get(), nullptr, argv.data(),
                       environ);
}

// Runs the builder with `args` (args[0] is the builder itself), its standard
// output and standard error going to a freshly truncated report, and waits
// for it. Returns false, after printing why, when it could not be run.
bool runBuilder(const std::vector<std::string>& args) {
  // Truncating before the start means a builder that writes nothing, or
  // cannot start, never leaves an earlier tile's success in the report.
  const FileDescriptor report(
      ::open(kReport, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kReportMode));
  if (!report.valid()) {
    printLine(failure(kCannotCreateReport, errno));
    return false;
  }

  SpawnActions actions;
  ::posix_spawn_file_actions_adddup2(actions.get(), report.get(),
                                     STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), report.get(),
                                     STDERR_FILENO);
  pid_t pid = 0;
  int spawnError = spawn(args, actions, pid);
  if (spawnError == ENOEXEC) {
    // A script without a "#!" line is run by the shell, as a shell would
    // have run it; the arguments still reach it as they are, never parsed.
    std::vector<std::string> viaShell = {kShell};
    viaShell.insert(viaShell.end(), args.begin(), args.end());
    spawnError = spawn(viaShell, actions, pid);
  }
  if (spawnError != 0) {
    const std::string message = failure(kCannotStartBuilder, spawnError);
    printLine(message);
    // The report tells the same story as the console to whoever reads it
    // after the run.
    const std::string reportLine = message + "\n";
    [[maybe_unused]] const ssize_t written =
        ::write(report.get(), reportLine.data(), reportLine.size());
    return false;
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      printLine(failure(kCannotWaitForBuilder, errno));
      return false;
    }
  }
  return true;
}

// Echoes the report line by line and returns true once the success line has
// been echoed; the lines after it are left unread.
bool readReport() {
  std::ifstream report(kReport, std::ios::binary);
  if (!report) {
    printLine(failure(kCannotReadReport, errno));
    return false;
  }
  std::string line;
  while (std::getline(report, line)) {
    // getline stops at LF; a CR before it belongs to the line end too. A
    // last line without LF (eof set) is taken whole.
    if (!report.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    printLine(line);
    if (line == kSuccessLine) return true;
  }
  if (report.bad()) {
    printLine(failure(kCannotReadReport, errno));
  }
  return false;
}

}  // namespace

bool fileExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

std::string demPath(const std::string& workBase, const Bucket& bucket) {
  std::string path = workBase;
  path += kDemDirectory;
  path += bucket.basePath();
  path += '/';
  path += bucket.indexString();
  path += kDemSuffix;
  return path;
}

bool demExists(const std::string& workBase, const Bucket& bucket) {
  std::string path = demPath(workBase, bucket);
  if (fileExists(path)) return true;
  path += kCompressedSuffix;
  return fileExists(path);
}

std::string shellCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += shellQuote(arg);
  }
  return line;
}

bool buildTile(const std::string& workBase, const std::string& outputBase,
               const Bucket& bucket) {
  const std::vector<std::string> args = {kBuilder, workBase, outputBase,
                                         bucket.indexString()};
  printLine(shellCommandLine(args) + " > " + kReport + " 2>&1");
  return runBuilder(args) && readReport();
}

}  // namespace terrain
