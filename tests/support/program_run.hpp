#ifndef TERRAIN_TESTS_SUPPORT_PROGRAM_RUN_HPP_
#define TERRAIN_TESTS_SUPPORT_PROGRAM_RUN_HPP_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace terrain::testing_support {

// What one run of a program left behind.
struct ProgramResult {
  int exitStatus = -1;    // 0..255, or 128 + signal number when killed
  std::string out;        // everything written to standard output
  std::string err;        // everything written to standard error
  bool timedOut = false;  // killed for running past its deadline
};

// Runs `argv` (argv[0] is the program's path) in the directory `cwd`, with
// standard input empty, and waits for it. Aborts the test program when the
// program cannot be started at all.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::filesystem::path& cwd);

// Runs `argv` in `cwd` as above, with `input` on standard input through a
// pipe; kills it when it runs past ChildProcess::kDeadline.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::filesystem::path& cwd,
                         const std::string& input);

// Returns the lines of `text`, split at LF; a last line without LF counts.
std::vector<std::string> splitLines(const std::string& text);

// A test that runs one program, as a user's script would, in a fresh
// directory of its own.
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(std::string program) : program_(std::move(program)) {}

  // Returns the directory the program runs in.
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Runs the program with `args` in dir() and returns what it left behind.
  ProgramResult run(const std::vector<std::string>& args) const;

  // Runs the program with `args` in dir(), with `input` on standard input.
  ProgramResult run(const std::vector<std::string>& args,
                    const std::string& input) const;

  // Returns the program's argument vector for `args`.
  std::vector<std::string> argv(const std::vector<std::string>& args) const;

 private:
  std::string program_;
  TempDir dir_;
};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_PROGRAM_RUN_HPP_
