#ifndef TERRAIN_TESTS_SUPPORT_PROGRAM_RUN_HPP_
#define TERRAIN_TESTS_SUPPORT_PROGRAM_RUN_HPP_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::testing_support {

// Runs `argv` (argv[0] is the program's path) in the directory `cwd`, with
// standard input empty and both outputs captured, and waits for it. Past
// ChildProcess::kDeadline it kills the program and fails the test; it
// aborts the test program when the program cannot be started at all.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::filesystem::path& cwd);

// Runs `argv` in `cwd` as above, with `input` on standard input through a
// pipe.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::filesystem::path& cwd,
                         const std::string& input);

// Returns the lines of `text`, split at LF; a last line without LF counts.
std::vector<std::string> splitLines(const std::string& text);

// Returns `lines` as a text, each ended by LF: "" for no line.
std::string joinLines(const std::vector<std::string>& lines);

// A test that runs one program, as a user's script would, in a fresh
// directory of its own.
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(std::string program) : program_(std::move(program)) {}

  // Returns the directory the program runs in.
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Empties dir(), for the next row of a table.
  void reset() const;

  // Runs the program with `args` in dir() and returns what it left behind.
  ProgramResult run(const std::vector<std::string>& args) const;

  // Runs the program with `args` in dir(), with `input` on standard input.
  ProgramResult run(const std::vector<std::string>& args,
                    const std::string& input) const;

  // Starts the program with `args` in dir() as `options` say.
  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args,
                                      const LaunchOptions& options = {}) const;

  // Runs the program with `args` in dir() as `options` say, to its end.
  ProgramResult runWith(const std::vector<std::string>& args,
                        const LaunchOptions& options) const;

  // Returns the program's argument vector for `args`.
  std::vector<std::string> argv(const std::vector<std::string>& args) const;

 private:
  std::string program_;
  TempDir dir_;
};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_PROGRAM_RUN_HPP_
