#ifndef TERRAIN_TILE_BATCH_CONSOLE_HPP_
#define TERRAIN_TILE_BATCH_CONSOLE_HPP_

#include <chrono>
#include <string>
#include <string_view>

#include "console/console_streams.hpp"
#include "posix/output_buffer.hpp"
#include "tile_batch/progress.hpp"
#include "tile_batch/sweep_observer.hpp"

namespace terrain {

// The program's two standard streams for one run. Standard output carries
// the results (trace, commands, reports) and nothing else; standard error
// carries notes for the person at the console and, when it is a terminal,
// one progress line, which is cleared before anything else is printed where
// it stands and is cut to the terminal's width as it stands at each drawing.
// As the observer of the sweep it keeps the progress line's figures, says
// how each build ended (every build where standard error is no terminal; a
// failure the sweep goes on past where it is) and closes a sweep with its
// summary.
class Console : public SweepObserver {
 public:
  // Uses the process's standard output and standard error as they are; the
  // progress line is shown only when standard error is a terminal. Notes
  // are named "tile_batch".
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() override = default;

  // Prints `line` and a line end on standard output. Returns false when
  // this or an earlier write to standard output failed.
  bool printLine(std::string_view line);

  // Returns the error number of the first failed write to standard output,
  // or 0 when none failed.
  int outputError() const { return out_.error(); }

  // Prints `message` on standard error as a line of the program's own,
  // "tile_batch: <message>". A note that cannot be written is let go: there
  // is nowhere left to say so.
  void printNote(std::string_view message);

  // Prints `text` and a line end on standard error as it is, for what
  // stands on its own: the usage, a check's failure line.
  void printText(std::string_view text);

  // Prints "tile_batch: cannot write standard output: <reason>" on
  // standard error for the error number `error`.
  void reportLostOutput(int error);

  // Checks standard output once more at the end of a run, closing it: a
  // file system may report a failed write only then. Returns `status`, or
  // `failureStatus` after saying so when output was lost only now; a loss
  // reported already is not told again.
  int finish(int status, int failureStatus);

  // The sweep's events, as SweepObserver tells them. A build's place among
  // the run's tiles counts from the first build of the run, across the
  // sweeps of --tile indices; so do the tiles counted.
  void tilesNamed(long count) override;
  void bucketVisited(const SweepWalk& walk) override;
  void tilesAhead(const SweepWalk& walk, long ahead) override;
  void buildStarted(const Bucket& bucket) override;
  void builderRunning(const Bucket& bucket) override;
  void note(std::string_view message) override { printNote(message); }
  void buildEnded(const Bucket& bucket, const BuildOutcome& build,
                  AfterBuild next) override;
  // Says that output was lost when it was, then prints the summary (see
  // sweepSummary) and, after a sweep that reached its last bucket, the
  // tiles with data it never visits and the command that builds them.
  void sweepEnded(const SweepOutcome& outcome,
                  const CommandLine& command) override;

 private:
  ConsoleStreams streams_;
  // Standard output, flushed after each line, so that a script reading the
  // output sees every line at once.
  posix::OutputBuffer& out_;
  posix::OutputBuffer err_;
  ProgressLine progressLine_;
  Progress progress_;
  // The index of the tile being built, which progress_ shows while it is.
  std::string tileBeingBuilt_;
  bool showsProgress_;
  // Standard output on a terminal too: probably the same one, so the
  // progress line is cleared before each output line as well.
  bool outputOnTerminal_;
  // Whether the line on the terminal names a tile being built.
  bool showsBuild_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastBuildStart_{};

  // Redraws the progress line when one is kept and the last drawing is old
  // enough; otherwise does nothing.
  void refreshProgress();

  // Draws the progress line as a build starts, naming the tile being built,
  // unless another build's start was drawn less than a redraw interval ago
  // and the line still stands: builds that come faster than the eye follows
  // are not each drawn.
  void drawBuildStart();

  // Draws the progress line as a build has ended: always when the line on
  // the terminal names that build, which must never stand once it ended;
  // otherwise as refreshProgress() does.
  void drawBuildEnd();

  // Draws the progress line at `now`.
  void drawProgress(std::chrono::steady_clock::time_point now);
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_CONSOLE_HPP_
