#ifndef TERRAIN_TESTS_TILE_BATCH_FIXTURE_HPP_
#define TERRAIN_TESTS_TILE_BATCH_FIXTURE_HPP_

// What the end-to-end tests of tile_batch share: a run directory with a
// builder fixture as ./construct, and readers of what a run printed.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bucket/bucket.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tests/support/text_patterns.hpp"

namespace terrain {

// What every run prints or leaves: tile_batch's failure status, the first two
// buckets of every sweep and the last, the success line and the verdict on
// a failed build.
inline constexpr int kTileBatchFailure = 255;
inline constexpr const char* kFirstIndex = "452528";
inline constexpr const char* kFirstTile = "DEM-3/w160n60/w153n68/452528";
inline constexpr const char* kFirstTrace = "Bucket = -153:0, 68:6";
inline constexpr const char* kFirstCommand =
    "./construct work/ out/ 452528 > result 2>&1";
inline constexpr const char* kSecondTile = "DEM-3/w160n60/w153n68/452529";
inline constexpr const char* kLastTile = "DEM-3/e000n80/e000n89/2960632";
inline constexpr const char* kLastTrace = "Bucket = 0:0, 89:7";
inline constexpr const char* kSuccess = "[Finished successfully]";
inline constexpr const char* kBuildFailed = "error building last tile";

// How many buckets a full sweep visits, and its closing line on standard
// error when it builds nothing.
inline constexpr std::size_t kBucketsInSweep = 67994;
inline constexpr const char* kEmptySweepSummary =
    "tile_batch: 67994 buckets visited, 0 tiles built\n";

// The first bucket of the polar row (latitude 89), eight buckets before
// the sweep ends: a run started there with --from visits the buckets after
// a build at once, where a run from the first bucket sweeps them all.
inline constexpr const char* kPolarIndex = "2960576";
inline constexpr const char* kPolarTrace = "Bucket = 0:0, 89:0";
inline constexpr std::size_t kBucketsFromPolar = 8;

}  // namespace terrain

namespace terrain::testing_support {

// A tile by its packed index and its path under the work base, without the
// suffix: {"452528", "DEM-3/w160n60/w153n68/452528"}.
struct Tile {
  const char* index;
  const char* path;
};

// How long a test waits for a builder to reach a point of its script.
inline constexpr std::chrono::seconds kBuilderPatience{30};

// One run directory: the builder as ./construct, a work tree and an output
// directory beside it, as a user's terrain build lays them out.
class TileBatchTest : public ProgramTest {
 protected:
  TileBatchTest() : ProgramTest(TERRAIN_TILE_BATCH) {}

  // Makes the builder fixture `fixture` ./construct, replacing any other.
  void useBuilder(const std::string& fixture) const {
    std::filesystem::copy_file(
        std::filesystem::path(TERRAIN_BUILDER_FIXTURES) / fixture,
        dir() / "construct", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(dir() / "construct",
                                 std::filesystem::perms::owner_all);
  }

  // Makes an (empty) elevation file for `tile` under the work base, which
  // is a plain prefix of the file's path.
  void addElevation(const std::string& tile, const std::string& suffix,
                    const std::string& workBase = "work/") const {
    writeFile(dir() / (workBase + tile + suffix), "");
  }

  ProgramResult runDefault() const { return run({"work/", "out/"}); }

  // Starts the default run as from a user's console: standard input and
  // standard error on `terminal`, which becomes its controlling terminal.
  std::unique_ptr<ChildProcess> startOnTerminal(
      const PseudoTerminal& terminal) const {
    LaunchOptions options;
    options.in = LaunchOptions::Input::kTerminal;
    options.err = LaunchOptions::Errors::kTerminal;
    options.terminal = &terminal;
    return start({"work/", "out/"}, options);
  }

  // Waits until the builder has made the file `name` in dir().
  bool builderMade(const std::string& name,
                   const std::function<void()>& whileWaiting = {}) const {
    return waitUntil([&] { return std::filesystem::exists(dir() / name); },
                     kBuilderPatience, whileWaiting);
  }
};

// Returns the path under the work base, without suffix, of the elevation
// file of `bucket`: "DEM-3/<base path>/<index>".
inline std::string tilePath(const Bucket& bucket) {
  return "DEM-3/" + bucket.basePath() + "/" + bucket.indexString();
}

// Returns tilePath of the bucket whose packed index is `index`, or "" when
// no bucket of the grid has it.
inline std::string tilePath(const std::string& index) {
  const std::optional<Bucket> bucket = Bucket::fromIndex(std::stol(index));
  return bucket ? tilePath(*bucket) : "";
}

// Returns the lines of `out` that are not bucket trace lines.
inline std::vector<std::string> buildLines(const std::string& out) {
  const std::vector<std::string> all = splitLines(out);
  std::vector<std::string> lines;
  std::copy_if(
      all.begin(), all.end(), std::back_inserter(lines),
      [](const std::string& line) { return line.rfind("Bucket = ", 0) != 0; });
  return lines;
}

// Returns how many bucket trace lines `out` holds.
inline std::size_t traceCount(const std::string& out) {
  const std::vector<std::string> lines = splitLines(out);
  return lines.size() - buildLines(out).size();
}

// Returns whether `line` is one a build ends with on standard error when
// that is no terminal: "tile_batch: tile <index> built in <time> (<k> of
// <n>)" or "tile_batch: tile <index> failed: <reason> (<k> of <n>)".
inline bool isBuildEndLine(const std::string& line) {
  static const Pattern kBuildEnd(
      R"(tile_batch: tile [0-9]+ (built in [0-9.]+ s|built in [0-9 hmins]+ s|failed: .*) \([0-9]+ of [0-9]+\))");
  return kBuildEnd.matchesWhole(line);
}

// Returns `err` without the lines builds end with (isBuildEndLine), for the
// tests of what else a run says.
inline std::string withoutBuildEnds(const std::string& err) {
  std::string kept;
  for (const std::string& line : splitLines(err)) {
    if (!isBuildEndLine(line)) kept += line + "\n";
  }
  return kept;
}

// Returns the lines builds ended with in `err`, each time they took shown
// as "<t>": "tile_batch: tile 452528 built in <t> (1 of 2)".
inline std::vector<std::string> buildEnds(const std::string& err) {
  static const Pattern kTime(" built in [0-9.hmins ]+ s \\(");
  std::vector<std::string> ends;
  for (const std::string& line : splitLines(err)) {
    if (isBuildEndLine(line)) {
      ends.push_back(kTime.replaceEvery(line, " built in <t> ("));
    }
  }
  return ends;
}

// Returns the summary's line naming the command that resumes a sweep of
// this build's tile_batch from bucket `from`, with `rest` after the index.
inline std::string resumeLine(const std::string& from,
                              const std::string& rest = "work/ out/") {
  return std::string("tile_batch: to resume: ") + TERRAIN_TILE_BATCH +
         " --from " + from + " " + rest + "\n";
}

// Returns what a run says on standard error when the signal named `signal`
// ("SIGTERM") stops it during its first build, that of tile 452528, up to the
// line that resumes it.
inline std::string stoppedInFirstBuild(const std::string& signal) {
  return "tile_batch: " + signal +
         ": waiting for the builder of tile 452528 to end\n"
         "tile_batch: 1 bucket visited, 0 tiles built, stopped by " +
         signal + " during the build of tile 452528\n";
}

// Returns the arguments the record_argv.sh builder last recorded in `dir`.
inline std::vector<std::string> recordedArgv(const std::filesystem::path& dir) {
  const std::string recorded = readFile(dir / "builder-argv");
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t end = recorded.find('\0'); end != std::string::npos;
       end = recorded.find('\0', start)) {
    args.push_back(recorded.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_TILE_BATCH_FIXTURE_HPP_
