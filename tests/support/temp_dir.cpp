/*
 * Ties a uniquely named directory tree to an object's lifetime.
 */
#include "tests/support/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace terrain::testing_support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern =
      (fs::temp_directory_path() / "terrain_test_XXXXXX").string();
  // mkdtemp fills in the Xs in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "cannot make a temporary directory: " << std::strerror(errno)
              << std::endl;
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace terrain::testing_support
