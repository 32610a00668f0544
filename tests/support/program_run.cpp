/*
 * Turns an argument list into the result of a finished run, and converts between text and lines.
 * The ProgramTest methods put the program's path first through argv() and use dir() as the working
 * directory; run and runWith wait for the end, while start hands the running child to the test.
 */
#include "tests/support/program_run.hpp"

namespace terrain::testing_support {
namespace fs = std::filesystem;

ProgramResult runProgram(const std::vector<std::string>& argv,
                         const fs::path& cwd) {
  return ChildProcess(argv, cwd).finish();
}

ProgramResult runProgram(const std::vector<std::string>& argv,
                         const fs::path& cwd, const std::string& input) {
  LaunchOptions options;
  options.in = LaunchOptions::Input::kPipe;
  ChildProcess child(argv, cwd, options);
  // The result is ignored, since a program may end without reading all its input; finish still
  // returns what it left behind.
  child.write(input);
  return child.finish();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a", because `start` then equals the size and
  // the loop ends.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void ProgramTest::reset() const {
  // Removes the directory itself and makes it again under the same path, so dir() stays valid.
  fs::remove_all(dir());
  fs::create_directories(dir());
}

ProgramResult ProgramTest::run(const std::vector<std::string>& args) const {
  return runProgram(argv(args), dir());
}

ProgramResult ProgramTest::run(const std::vector<std::string>& args,
                               const std::string& input) const {
  return runProgram(argv(args), dir(), input);
}

std::unique_ptr<ChildProcess> ProgramTest::start(
    const std::vector<std::string>& args, const LaunchOptions& options) const {
  return std::make_unique<ChildProcess>(argv(args), dir(), options);
}

ProgramResult ProgramTest::runWith(const std::vector<std::string>& args,
                                   const LaunchOptions& options) const {
  return ChildProcess(argv(args), dir(), options).finish();
}

std::vector<std::string> ProgramTest::argv(
    const std::vector<std::string>& args) const {
  std::vector<std::string> all = {program_};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace terrain::testing_support
