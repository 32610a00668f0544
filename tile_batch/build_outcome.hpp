#ifndef TERRAIN_TILE_BATCH_BUILD_OUTCOME_HPP_
#define TERRAIN_TILE_BATCH_BUILD_OUTCOME_HPP_

#include <chrono>
#include <optional>
#include <string>

namespace terrain {

// How one build ended: the tile's own result, whatever the sweep then does.
// The builder's supervision makes it (the builder started or not, how it
// ended), and the build step completes it from the report and the time it
// took.
struct BuildOutcome {
  enum class End {
    kBuilt,   // the report holds the success line
    kFailed,  // the tile was not built: see failure and waitStatus
  };
  End end = End::kBuilt;
  long tile = 0;  // packed index of the tile
  // For a build that failed before its report could judge it: the line
  // printed for it, "Cannot start builder ./construct: No such file or
  // directory", "Cannot read report result: ...". Empty when the builder
  // ran and its report decided.
  std::string failure;
  // The builder's wait status, once it ran and was waited for.
  std::optional<int> waitStatus;
  // For a failed build whose report held the success line only a moment
  // after the builder had ended, written by a process it left behind (the
  // tee of a builder that tees its output).
  bool successCameLate = false;
  // How long the build took, from its command line to its verdict.
  std::chrono::steady_clock::duration took{};

  // Reads as the build's verdict: true exactly when the tile was built.
  explicit operator bool() const { return end == End::kBuilt; }

  // Returns true when a builder was started and waited for.
  bool ran() const { return waitStatus.has_value(); }
};

// Returns why the failed build `outcome` failed, as the per-build line and
// the summary give it: its failure line, or for a builder that ran
// "its report holds no success line; " and how the builder ended, with,
// when the success line came after the builder's end, that it did and how
// to mend the builder.
std::string failureReason(const BuildOutcome& outcome);

// Returns how a builder ended, from its wait status: "builder exited with
// status 3", "builder killed by SIGKILL", with " (core dumped)" after a
// signal that left a core file.
std::string builderEnding(int waitStatus);

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_BUILD_OUTCOME_HPP_
