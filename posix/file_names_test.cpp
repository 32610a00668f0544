#include "posix/file_names.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::posix {
namespace {

TEST(FileNamesTest, ReplaceFileReplacesTheNameWholeAndNeverFollowsALink) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* path;  // in the test's directory
    int error;
    const char* contents;  // what the name holds afterwards, or nullptr
  };
  const Case kCases[] = {
      {"a new name", "new.svg", 0, "new"},
      {"an old file", "old.svg", 0, "new"},
      {"a link to a file of the user's", "link.svg", 0, "new"},
      {"a directory", "folder", EISDIR, nullptr},
      {"a name in a missing directory", "missing/m.svg", ENOENT, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const testing_support::TempDir dir;
    testing_support::writeFile(dir.path() / "old.svg", "old");
    testing_support::writeFile(dir.path() / "mine.txt", "mine");
    fs::create_symlink("mine.txt", dir.path() / "link.svg");
    fs::create_directory(dir.path() / "folder");
    const fs::path path = dir.path() / c.path;
    EXPECT_EQ(replaceFile(path.string(), "new"), c.error);
    if (c.contents != nullptr) {
      EXPECT_FALSE(fs::is_symlink(path));
      EXPECT_EQ(testing_support::readFile(path), c.contents);
    }
    EXPECT_EQ(testing_support::readFile(dir.path() / "mine.txt"), "mine");
    // Nothing is left beside the name, whatever became of it.
    int entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry :
         fs::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries,
              c.error == 0 && std::string(c.path) == "new.svg" ? 5 : 4);
  }
}

}  // namespace
}  // namespace terrain::posix
