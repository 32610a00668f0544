#include "tile_batch/tile_build.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "posix/descriptor.hpp"
#include "posix/report_reader.hpp"
#include "posix/standard_streams.hpp"
#include "posix/write_all.hpp"
#include "tile_batch/shell_words.hpp"

namespace terrain {
namespace {

constexpr const char* kBuilder = "./construct";
constexpr const char* kReport = "result";
constexpr std::string_view kRedirection = " > result 2>&1";
// Why a build could not be carried out; the system's reason follows.
constexpr std::string_view kCannotCreateReport = "Cannot create report result";
constexpr std::string_view kCannotReadReport = "Cannot read report result";
constexpr std::string_view kCannotStartBuilder =
    "Cannot start builder ./construct";
constexpr std::string_view kCannotWaitForBuilder =
    "Cannot wait for builder ./construct";
constexpr std::string_view kInterpreter = "interpreter ";
constexpr std::string_view kNotFound = " not found";
constexpr std::string_view kSuccessLine = "[Finished successfully]";
constexpr mode_t kReportMode = 0666;

// Returns "<what>: <the system's reason for errorNumber>".
std::string failure(std::string_view what, int errorNumber) {
  std::string text(what);
  text += ": ";
  text += std::strerror(errorNumber);
  return text;
}

// The report of one build, a new file under the name "result", open for
// reading and writing; closed when the object goes, the file itself stays.
class Report {
 public:
  // Removes whatever "result" stands for, itself and never a symlink's
  // target, and creates a new empty regular file in its place. On failure
  // valid() is false and error() tells why.
  Report() {
    if (::unlink(kReport) != 0 && errno != ENOENT) {
      error_ = errno;
      // POSIX lets unlink report a directory as EPERM; say what it is.
      struct stat status {};
      if (error_ == EPERM && ::lstat(kReport, &status) == 0 &&
          S_ISDIR(status.st_mode)) {
        error_ = EISDIR;
      }
      return;
    }
    // Exclusive creation: if anything took the name meanwhile, this build
    // fails rather than write through it.
    fd_ = posix::Descriptor(::open(
        kReport, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
        kReportMode));
    if (!fd_.valid()) {
      error_ = errno;
      return;
    }
    // Opened while a standard stream was closed at start, the report would
    // take its number.
    error_ = posix::moveAboveStandardStreams(fd_);
  }

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  int error() const { return error_; }

 private:
  posix::Descriptor fd_;
  int error_ = 0;
};

// Prints `line` as the reason the build failed.
BuildOutcome::End failWith(Console& console, const std::string& line) {
  return console.printLine(line) ? BuildOutcome::End::kFailed
                                 : BuildOutcome::End::kOutputLost;
}

// Echoes the report from its start, as far as it reached once the builder
// had ended: a process the builder left behind may still write to it, and
// nothing written after the build can speak for it (nor keep the echo going
// for ever). Returns kBuilt once the success line has been echoed; the lines
// after it are left unread.
BuildOutcome::End echoReport(const Report& report, Console& console) {
  posix::ReportReader reader(report.fd());
  std::string line;
  while (reader.next(line)) {
    if (!console.printLine(line)) return BuildOutcome::End::kOutputLost;
    if (line == kSuccessLine) return BuildOutcome::End::kBuilt;
  }
  if (reader.error() != 0) {
    return failWith(console, failure(kCannotReadReport, reader.error()));
  }
  return BuildOutcome::End::kFailed;
}

// Returns why the builder could not start, as the console shows it.
std::string startFailure(const BuilderRun& run) {
  if (run.interpreter.empty()) return failure(kCannotStartBuilder, run.error);
  std::string text(kCannotStartBuilder);
  text += ": ";
  text += kInterpreter;
  // Quoted as the command line is, so that a CR or a blank in the name
  // shows and the line stays one line.
  text += shellWord(run.interpreter);
  text += kNotFound;
  return text;
}

}  // namespace

BuildOutcome buildTile(const BuildStep& step, const Bucket& bucket) {
  const std::string index = bucket.indexString();
  const std::vector<std::string> args = {kBuilder, step.workBase,
                                         step.outputBase, index};
  BuildOutcome outcome;
  Console& console = step.console;
  if (!console.printLine(shellCommandLine(args) + std::string(kRedirection))) {
    outcome.end = BuildOutcome::End::kOutputLost;
    return outcome;
  }

  const Report report;
  if (!report.valid()) {
    outcome.end =
        failWith(console, failure(kCannotCreateReport, report.error()));
    return outcome;
  }

  console.progress().tile = index;
  const BuilderRun run =
      runBuilder(args, report.fd(), step.supervision, [&console]() {
        console.refreshProgress();
        return console.untilProgressDue();
      });
  console.progress().tile = {};

  switch (run.end) {
    case BuilderRun::End::kEnded:
      outcome.end = echoReport(report, console);
      break;
    case BuilderRun::End::kNotStarted: {
      const std::string message = startFailure(run);
      // The report tells the same story as the console to whoever reads it
      // after the run; it is new and empty, so this is its only line.
      // Should it fail, the console still says why.
      static_cast<void>(posix::writeAll(report.fd(), message + "\n"));
      outcome.end = failWith(console, message);
      break;
    }
    case BuilderRun::End::kNotWaitedFor:
      outcome.end =
          failWith(console, failure(kCannotWaitForBuilder, run.error));
      break;
    case BuilderRun::End::kInterrupted:
      outcome.end = BuildOutcome::End::kInterrupted;
      outcome.signal = run.signal;
      break;
  }
  return outcome;
}

}  // namespace terrain
