#ifndef TERRAIN_TESTS_SUPPORT_TEMP_DIR_HPP_
#define TERRAIN_TESTS_SUPPORT_TEMP_DIR_HPP_

#include <filesystem>

namespace terrain::testing_support {

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object is destroyed.
class TempDir {
 public:
  // Makes the directory, or aborts the test program when it cannot.
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // Returns the directory's absolute path.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_TEMP_DIR_HPP_
