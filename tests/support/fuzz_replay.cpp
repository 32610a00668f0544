// Feeds every file of the corpus folders named on the command line to the
// fuzz target linked with it, LLVMFuzzerTestOneInput, compiled by the test
// build's own compiler and sanitizers rather than libFuzzer: the seeds and
// every input that ever failed, as a plain test. A property that fails ends
// the process right after the line naming its file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/fuzz_property.hpp"

namespace {

namespace fs = std::filesystem;

// Returns the regular files of `folder`, sorted, leaving out those whose
// names start with a dot (the marker that keeps an empty folder in git).
std::vector<fs::path> corpusFiles(const fs::path& folder,
                                  std::error_code& error) {
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file() &&
        it->path().filename().string().rfind('.', 0) != 0) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Reads the whole of `file` into `bytes`; returns false when it cannot.
bool readFile(const fs::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in),
               std::istreambuf_iterator<char>());
  return !in.bad() && in.is_open();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    const std::vector<fs::path> files = corpusFiles(argv[i], error);
    if (error) {
      std::cerr << "cannot list " << argv[i] << ": " << error.message() << '\n';
      return 1;
    }
    for (const fs::path& file : files) {
      std::string bytes;
      if (!readFile(file, bytes)) {
        std::cerr << "cannot read " << file.string() << '\n';
        return 1;
      }
      // Written out before the target runs, to stand above whatever it
      // reports before it ends the process.
      std::cerr << "replaying " << file.string() << std::endl;
      // The target reads the bytes only; it takes them as libFuzzer gives
      // them, unsigned.
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
      LLVMFuzzerTestOneInput(
          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::cerr << "no corpus file found in the folders given\n";
    return 1;
  }
  std::cout << "ok: " << replayed << " inputs replayed\n";
  return 0;
}
