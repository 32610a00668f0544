/*
 * Gives tests whole-file reads and writes, sparse files and owned descriptors; the streams are
 * binary, so bytes pass unchanged.
 */
#include "tests/support/files.hpp"

#include <fcntl.h>

#include <fstream>
#include <sstream>

namespace terrain::testing_support {
namespace fs = std::filesystem;

namespace {

constexpr mode_t kCreateMode = 0600;

}  // namespace

posix::Descriptor openFile(const fs::path& path, int flags) {
  return posix::Descriptor(
      ::open(path.c_str(), flags | O_CLOEXEC, kCreateMode));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

bool writeSparseFile(const fs::path& path, std::uintmax_t size,
                     const std::vector<FileByte>& bytes) {
  // Empties an earlier file first, so that resize_file grows it from nothing and every byte not
  // listed reads as zero.
  std::ofstream(path, std::ios::binary).close();
  std::error_code error;
  fs::resize_file(path, size, error);
  if (error) return false;
  // Opening with `in` as well as `out` keeps the new length; `out` alone would truncate the file
  // again.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const FileByte& byte : bytes) {
    out.seekp(static_cast<std::streamoff>(byte.offset));
    out.put(static_cast<char>(byte.value));
  }
  // Also false when the open or an earlier write failed, since the stream keeps its error state.
  return static_cast<bool>(out.flush());
}

}  // namespace terrain::testing_support
