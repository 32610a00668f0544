// In-process cost of one land cover lookup: LandCover::valueAt on random
// positions over the globe, against a loop of pread calls on the offsets of
// the same cells. Prints Google Benchmark's table, then one summary line
//
//   valueAt/pread: <valueAt> ns / <pread> ns = <ratio>
//
// from the medians of the repetitions (run.sh reads that line).
//
//   valueat_bench [scratch_directory] [benchmark options]
//
// The raster is made in the scratch directory (default $TMPDIR or /tmp) and
// removed at the end: a full-size sparse file holding, at every benchmarked
// cell, a code derived from the cell's offset, so that the run can first
// check that both loops read the very same cells.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "landcover/landcover.hpp"

namespace {

using terrain::LandCover;

// A power of two, so that the loops wrap with a mask. Enough cells that the
// lookups spread over the globe; few enough that the pages they touch stay
// in the page cache and the loops measure the lookup, not the disk.
constexpr std::size_t kPositionCount = std::size_t{1} << 14;
constexpr std::size_t kPositionMask = kPositionCount - 1;
// Fixed, so that every run looks up the same cells.
constexpr std::uint64_t kSeed = 0x7e22a1c0ffeeULL;
constexpr int kRepetitions = 5;
constexpr double kMinTimeSeconds = 0.5;
constexpr double kWarmUpSeconds = 0.2;
constexpr off_t kRasterBytes =
    static_cast<off_t>(LandCover::kColumns) * LandCover::kRows;
constexpr int kClassCount = 24;
constexpr mode_t kRasterMode = 0644;
// Far below any distance on the ground, far above the rounding of a double.
constexpr double kCellTolerance = 1e-9;

constexpr const char* kValueAtName = "valueAt";
constexpr const char* kPreadName = "pread";

struct Position {
  double longitude;
  double latitude;
};

// The offset LandCover reads for a position inside the grid: columns from
// -180 eastward, rows from 90 southward, 120 cells a degree, each the floor
// of the cell coordinate after a tolerance of kCellTolerance cell, so that a
// position on a cell edge reads the cell east or south of it.
off_t cellOffset(const Position& p) {
  const auto cell = [](double degrees, off_t cells) {
    return std::min<off_t>(
        static_cast<off_t>(
            std::floor(degrees * LandCover::kCellsPerDegree + kCellTolerance)),
        cells - 1);
  };
  const off_t column =
      cell(p.longitude - LandCover::kWestEdge, LandCover::kColumns);
  const off_t row = cell(LandCover::kNorthEdge - p.latitude, LandCover::kRows);
  return row * LandCover::kColumns + column;
}

// The class code the raster holds at `offset`: the same for every position
// in one cell, so that two positions sharing a cell agree.
unsigned char codeAt(off_t offset) {
  return static_cast<unsigned char>(1 + offset % kClassCount);
}

std::vector<Position> randomPositions() {
  std::mt19937_64 generator(kSeed);
  // [0, 1) mapped to west..east and north..south keeps every position inside
  // the grid, off its eastern and southern edges.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Position> positions(kPositionCount);
  for (Position& p : positions) {
    p.longitude =
        LandCover::kWestEdge +
        unit(generator) * (LandCover::kEastEdge - LandCover::kWestEdge);
    p.latitude =
        LandCover::kNorthEdge -
        unit(generator) * (LandCover::kNorthEdge - LandCover::kSouthEdge);
  }
  return positions;
}

[[noreturn]] void fail(const std::string& what) {
  // Already failing: a lost message changes nothing.
  static_cast<void>(std::fprintf(stderr, "valueat_bench: %s\n", what.c_str()));
  std::exit(EXIT_FAILURE);
}

// Owns the scratch raster: made full size and sparse, with the code of every
// benchmarked cell written, and removed on destruction.
class ScratchRaster {
 public:
  ScratchRaster(const std::string& directory, const std::vector<off_t>& cells)
      : path_(directory + "/valueat_bench.raster") {
    const int fd = ::open(
        path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kRasterMode);
    if (fd < 0) fail("cannot create " + path_ + ": " + std::strerror(errno));
    bool written = ::ftruncate(fd, kRasterBytes) == 0;
    for (const off_t offset : cells) {
      const unsigned char code = codeAt(offset);
      written = written && ::pwrite(fd, &code, 1, offset) == 1;
    }
    ::close(fd);
    if (!written) fail("cannot write " + path_ + ": " + std::strerror(errno));
  }
  ScratchRaster(const ScratchRaster&) = delete;
  ScratchRaster& operator=(const ScratchRaster&) = delete;
  ~ScratchRaster() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Console output as usual, and the median real time per lookup of each
// benchmark kept for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: run.sh keeps the output in a file.
  SummaryReporter()
      : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      const std::string& name = run.run_name.function_name;
      const bool median =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Single runs count until a median arrives (repetitions set to 1 on
      // the command line give no aggregates).
      if (median || (run.run_type == Run::RT_Iteration && !medians_[name])) {
        nanoseconds_[name] = run.GetAdjustedRealTime();
        medians_[name] = median;
      }
    }
    ConsoleReporter::ReportRuns(reports);
  }

  // Prints the summary line; false when a benchmark did not run.
  bool printSummary() const {
    const auto valueAt = nanoseconds_.find(kValueAtName);
    const auto pread = nanoseconds_.find(kPreadName);
    if (valueAt == nanoseconds_.end() || pread == nanoseconds_.end()) {
      return false;
    }
    return std::printf("valueAt/pread: %.1f ns / %.1f ns = %.2f\n",
                       valueAt->second, pread->second,
                       valueAt->second / pread->second) > 0;
  }

 private:
  std::map<std::string, double> nanoseconds_;
  std::map<std::string, bool> medians_;
};

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kNanosecond)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true)
      ->MinTime(kMinTimeSeconds)
      ->MinWarmUpTime(kWarmUpSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  // The repetitions of the two benchmarks run interleaved in random order,
  // so that a change in the machine's load weighs on both alike; an option
  // given on the command line comes later and wins.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> arguments(argv, argv + argc);
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  std::string directory;
  if (count > 1) {
    directory = arguments[1];
  } else {
    const char* tmp = std::getenv("TMPDIR");
    directory = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }

  const std::vector<Position> positions = randomPositions();
  std::vector<off_t> offsets(positions.size());
  std::transform(positions.begin(), positions.end(), offsets.begin(),
                 cellOffset);

  const ScratchRaster raster(directory, offsets);
  LandCover landCover(raster.path());
  const int fd = ::open(raster.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    fail("cannot open " + raster.path() + ": " + std::strerror(errno));

  // Both loops must read the same cells, or the ratio means nothing.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    unsigned char byte = 0;
    const std::int32_t value =
        landCover.valueAt(positions[i].longitude, positions[i].latitude);
    if (::pread(fd, &byte, 1, offsets[i]) != 1 || byte != codeAt(offsets[i]) ||
        value != byte) {
      fail("valueAt and pread disagree at position " + std::to_string(i));
    }
  }

  // The range-for over `state` runs the timing through its non-const
  // begin() and end(), so neither lambda can take it as const.
  configure(benchmark::RegisterBenchmark(
      kValueAtName,
      // cppcheck-suppress constParameter ; see above
      [&landCover, &positions](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
          const Position& p = positions[i];
          benchmark::DoNotOptimize(landCover.valueAt(p.longitude, p.latitude));
          i = (i + 1) & kPositionMask;
        }
      }));
  configure(benchmark::RegisterBenchmark(
      kPreadName,
      // cppcheck-suppress constParameter ; see above
      [fd, &offsets](benchmark::State& state) {
        std::size_t i = 0;
        unsigned char byte = 0;
        for (auto _ : state) {
          benchmark::DoNotOptimize(::pread(fd, &byte, 1, offsets[i]));
          benchmark::DoNotOptimize(byte);
          i = (i + 1) & kPositionMask;
        }
      }));

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ::close(fd);
  return reporter.printSummary() ? EXIT_SUCCESS : EXIT_FAILURE;
}
