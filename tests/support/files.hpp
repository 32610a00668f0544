#ifndef TERRAIN_TESTS_SUPPORT_FILES_HPP_
#define TERRAIN_TESTS_SUPPORT_FILES_HPP_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "posix/descriptor.hpp"

namespace terrain::testing_support {

// Returns the whole content of a file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Opens `path` with `flags` (close on exec added) for a test, so that an
// assertion that ends the test early leaves nothing open; a file it creates
// gets mode 0600. The descriptor is invalid when the file cannot be opened.
posix::Descriptor openFile(const std::filesystem::path& path, int flags);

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

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_FILES_HPP_
