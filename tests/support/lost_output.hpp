#ifndef TERRAIN_TESTS_SUPPORT_LOST_OUTPUT_HPP_
#define TERRAIN_TESTS_SUPPORT_LOST_OUTPUT_HPP_

#include "tests/support/child_process.hpp"

namespace terrain::testing_support {

// A way a program's standard output is lost under it, as a full disk, a
// script closing it or a pipeline whose reader has gone loses it.
struct LostOutput {
  const char* name;
  LaunchOptions::Output out;
  const char* file;     // for Output::kFile
  bool sigpipeIgnored;  // as nohup and some runtimes hand it on
  // The system's reason a write fails with, or nullptr where SIGPIPE's
  // default action ends the program first.
  const char* reason;

  // Returns `options` with standard output lost this way.
  LaunchOptions applyTo(LaunchOptions options) const;

  // Returns the exit status a program that fails with `failureStatus` on a
  // failed write ends with.
  int exitStatus(int failureStatus) const;
};

inline constexpr LostOutput kFullDisk = {
    "a full disk", LaunchOptions::Output::kFile, "/dev/full", false,
    "No space left on device"};
inline constexpr LostOutput kClosedOutput = {
    "closed", LaunchOptions::Output::kClosed, "", false, "Bad file descriptor"};
// The reader is gone before the start: gone after it, a short answer could
// still reach the pipe first.
inline constexpr LostOutput kReaderGoneSigpipeIgnored = {
    "a pipe whose reader has gone, SIGPIPE ignored",
    LaunchOptions::Output::kBrokenPipe, "", true, "Broken pipe"};
inline constexpr LostOutput kReaderGone = {"a pipe whose reader has gone",
                                           LaunchOptions::Output::kBrokenPipe,
                                           "", false, nullptr};

// Every way above.
inline constexpr LostOutput kLostOutputs[] = {
    kFullDisk, kClosedOutput, kReaderGoneSigpipeIgnored, kReaderGone};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_LOST_OUTPUT_HPP_
