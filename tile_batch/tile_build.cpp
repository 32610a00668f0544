#include "tile_batch/tile_build.hpp"

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "posix/descriptor.hpp"
#include "posix/file_names.hpp"
#include "posix/file_status.hpp"
#include "posix/readiness.hpp"
#include "posix/signals.hpp"
#include "posix/standard_streams.hpp"
#include "posix/write_all.hpp"
#include "text/shell_words.hpp"
#include "tile_batch/report_reader.hpp"
#include "tile_batch/run_notes.hpp"

namespace terrain {
namespace {

constexpr const char* kBuilder = "./construct";
constexpr const char* kReport = "result";
constexpr std::string_view kRedirection = " > result 2>&1";
constexpr std::string_view kSuccessLine = "[Finished successfully]";
constexpr mode_t kReportMode = 0666;
// How often the report is made again when the name was taken between the
// removal and the creation: by another run in the same directory, which
// does the same between its own builds. Each round needs that run to hit
// the same instant again, so a few rounds outlast any number of runs.
constexpr int kReportAttempts = 16;
// How long a failed build's report is watched for a success line written
// late: the few tenths of a second in which a tee the builder left behind
// writes its last lines.
constexpr int kLateLooks = 6;
constexpr std::chrono::milliseconds kLateLookInterval{50};

// Returns "Cannot <what> report result: <the system's reason>".
std::string reportFailure(std::string_view what, int errorNumber) {
  return "Cannot " + std::string(what) +
         " report result: " + std::strerror(errorNumber);
}

// The report of one build, a new file under the name "result", open for
// reading and writing; closed when the object goes, the file itself stays.
class Report {
 public:
  // Removes whatever "result" stands for, itself and never a symlink's
  // target, and creates a new empty regular file in its place. On failure
  // valid() is false and error() tells why.
  Report() {
    for (int attempt = 0; attempt < kReportAttempts; ++attempt) {
      if (!removeName()) return;
      // Exclusive creation: whatever took the name meanwhile is never
      // written through; it is removed again, and the report made again.
      error_ = posix::createNewFile(kReport, kReportMode, fd_);
      if (error_ != EEXIST) break;
    }
    if (!fd_.valid()) return;
    // Opened while a standard stream was closed at start, the report would
    // take its number.
    error_ = posix::moveAboveStandardStreams(fd_);
  }

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  int error() const { return error_; }

 private:
  // Removes whatever "result" stands for; returns false, with error_ set,
  // when something stays there.
  bool removeName() {
    error_ = posix::removeName(kReport);
    if (error_ == 0 || error_ == ENOENT) return true;
    // POSIX lets unlink report a directory as EPERM; say what it is.
    if (error_ == EPERM && posix::isDirectoryName(kReport)) error_ = EISDIR;
    return false;
  }

  posix::Descriptor fd_;
  int error_ = 0;
};

// Prints `failure` as the reason the build `build` failed, and returns
// the failure.
BuildStepResult failWith(Console& console, BuildOutcome build,
                         std::string failure) {
  BuildStepResult result;
  if (!console.printLine(failure)) {
    result.interruption = BuildStepResult::Interruption::kOutputLost;
  }
  build.end = BuildOutcome::End::kFailed;
  build.failure = std::move(failure);
  result.build = std::move(build);
  return result;
}

// Returns true when the report, which held `endSize` bytes and no success
// line when the builder ended, holds one a moment after: written by a
// process the builder left behind, such as the tee its output went
// through. It looks a few times in a few tenths of a second; the build
// stays failed, and the look only names the cause.
bool successCameLate(const Report& report, off_t endSize) {
  for (int look = 0; look < kLateLooks; ++look) {
    posix::sleepFor(kLateLookInterval);
    ReportReader reader(report.fd());
    if (reader.size() <= endSize) continue;
    std::string line;
    while (reader.next(line)) {
      if (line == kSuccessLine) return true;
    }
  }
  return false;
}

// Returns true for a builder that ran and exited with status 0: one that
// says it succeeded, so that a report without the success line is worth a
// second look.
bool exitedWithSuccess(const BuildOutcome& ran) {
  return ran.ran() && WIFEXITED(*ran.waitStatus) &&
         WEXITSTATUS(*ran.waitStatus) == 0;
}

// Echoes the report from its start, as far as it reached once the builder
// had ended: a process the builder left behind may still write to it, and
// nothing written after the build can speak for it (nor keep the echo going
// for ever). Returns `ran`, kBuilt once the success line has been echoed
// (the lines after it are left unread), or why not.
BuildStepResult echoReport(const Report& report, Console& console,
                           BuildOutcome ran) {
  ReportReader reader(report.fd());
  std::string line;
  BuildStepResult result;
  while (reader.next(line)) {
    if (!console.printLine(line)) {
      result.interruption = BuildStepResult::Interruption::kOutputLost;
      ran.end = BuildOutcome::End::kFailed;
      result.build = std::move(ran);
      return result;
    }
    if (line == kSuccessLine) {
      result.build = std::move(ran);
      return result;
    }
  }
  if (reader.error() != 0) {
    return failWith(console, std::move(ran),
                    reportFailure("read", reader.error()));
  }
  ran.end = BuildOutcome::End::kFailed;
  ran.successCameLate =
      exitedWithSuccess(ran) && successCameLate(report, reader.size());
  result.build = std::move(ran);
  return result;
}

// Returns the result of a step that a stop or a lost line ended before the
// tile was judged.
BuildStepResult interrupted(BuildOutcome build,
                            BuildStepResult::Interruption interruption,
                            int signal) {
  BuildStepResult result;
  build.end = BuildOutcome::End::kFailed;
  result.build = std::move(build);
  result.interruption = interruption;
  result.signal = signal;
  return result;
}

// Returns `result`, the time since `started` being the time its build took.
BuildStepResult timed(BuildStepResult result,
                      std::chrono::steady_clock::time_point started) {
  result.build.took = std::chrono::steady_clock::now() - started;
  return result;
}

}  // namespace

BuildStepResult buildTile(const BuildContext& context,
                          const std::string& workBase,
                          const std::string& outputBase, const Bucket& bucket) {
  using Interruption = BuildStepResult::Interruption;
  const std::chrono::steady_clock::time_point started =
      std::chrono::steady_clock::now();
  const std::string index = bucket.indexString();
  const std::vector<std::string> args = {kBuilder, workBase, outputBase, index};
  Console& console = context.console;
  BuildOutcome outcome;
  outcome.tile = bucket.index();
  // From here until the builder has been reaped a stop signal waits, so a
  // stop that came before this point starts nothing, and one that comes
  // after reaches the builder whose command line is printed.
  const posix::BlockedSignals held = context.supervision.hold();
  if (const int stop = context.supervision.stopRequested(); stop != 0) {
    // The trace keeps only commands that ran, and "result" the last report.
    return interrupted(std::move(outcome), Interruption::kStopped, stop);
  }
  if (!console.printLine(shellCommandLine(args) + std::string(kRedirection))) {
    return interrupted(std::move(outcome), Interruption::kOutputLost, 0);
  }

  const Report report;
  if (!report.valid()) {
    return timed(failWith(console, std::move(outcome),
                          reportFailure("create", report.error())),
                 started);
  }

  context.observer.builderRunning(bucket);
  BuilderEvents events;
  SweepObserver& observer = context.observer;
  events.signalCame = [&observer, &outcome](int signal) {
    observer.note(waitingLine(outcome.tile, signal));
  };
  events.terminalWanted = [&observer, &outcome] {
    observer.note(terminalWantedLine(outcome.tile));
  };
  BuilderRun run = runBuilder(args, report.fd(), context.supervision, events);
  run.build.tile = outcome.tile;
  if (run.signal != 0) {
    return interrupted(std::move(run.build), Interruption::kStopped,
                       run.signal);
  }
  if (run.build.end == BuildOutcome::End::kBuilt) {
    return timed(echoReport(report, console, std::move(run.build)), started);
  }
  // The report tells the same story as the console to whoever reads it
  // after the run; for a builder that never started it is new and empty, so
  // this is its only line. Should it fail, the console still says why.
  std::string failure = std::move(run.build.failure);
  static_cast<void>(posix::writeAll(report.fd(), failure + "\n"));
  return timed(failWith(console, std::move(run.build), std::move(failure)),
               started);
}

}  // namespace terrain
