#ifndef TERRAIN_TESTS_SUPPORT_RUN_PROGRAM_HPP_
#define TERRAIN_TESTS_SUPPORT_RUN_PROGRAM_HPP_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace terrain::testing_support {

// What one run of a program left behind.
struct ProgramResult {
  int exitStatus = -1;  // 0..255, or 128 + signal number when killed
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

// Runs `argv` (argv[0] is the program's path) in the directory `cwd`, with
// standard input empty, and waits for it. Aborts the test program when the
// program cannot be started at all.
ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::filesystem::path& cwd);

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object is destroyed.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // Returns the directory's absolute path.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Returns the whole content of a file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Writes `content` to a file, making its directories and replacing it; the
// file is not executable.
void writeFile(const std::filesystem::path& path, const std::string& content);

// One byte of a sparse file: where it lies and what it holds.
struct FileByte {
  std::uintmax_t offset;
  unsigned char value;
};

// Makes a file of `size` zero bytes except `bytes`, replacing any earlier
// one. Only the written bytes take disk space, so a full-size raster costs
// next to nothing. Returns false when the file cannot be written.
bool writeSparseFile(const std::filesystem::path& path, std::uintmax_t size,
                     const std::vector<FileByte>& bytes);

// Returns the lines of `text`, split at LF; a last line without LF counts.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_RUN_PROGRAM_HPP_
