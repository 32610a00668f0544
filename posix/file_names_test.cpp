/*
 * Runs replaceFile in a fresh directory for each row of a table, then checks the returned error,
 * the name's content and its neighbours. Each row starts from the same five entries, so a leftover
 * temporary file shows in the final count. Rows share no files, so their order is free.
 */
#include "posix/file_names.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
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
  // The two failures stop at different steps: "folder" only at the rename, with the new file
  // already written and due for removal, "missing/m.svg" at the creation.
  const Case kCases[] = {
      {"a new name", "new.svg", 0, "new"},
      {"an old file", "old.svg", 0, "new"},
      {"a link to a file of the user's", "link.svg", 0, "new"},
      {"a directory", "folder", EISDIR, nullptr},
      {"a name in a missing directory", "missing/m.svg", ENOENT, nullptr},
      {"a name whose new file's name is taken", "taken.svg", 0, "new"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const testing_support::TempDir dir;
    testing_support::writeFile(dir.path() / "old.svg", "old");
    testing_support::writeFile(dir.path() / "mine.txt", "mine");
    fs::create_symlink("mine.txt", dir.path() / "link.svg");
    fs::create_directory(dir.path() / "folder");
    // Matches replaceFile's first choice of name, as it runs in this same process; it must move on
    // to the "-1" name.
    const std::string taken = "taken.svg.tmp-" + std::to_string(::getpid());
    testing_support::writeFile(dir.path() / taken, "mine");
    const fs::path path = dir.path() / c.path;
    EXPECT_EQ(replaceFile(path.string(), "new"), c.error);
    if (c.contents != nullptr) {
      // Reading follows links, so content alone would not show that the link was replaced.
      EXPECT_FALSE(fs::is_symlink(path));
      EXPECT_EQ(testing_support::readFile(path), c.contents);
    }
    EXPECT_EQ(testing_support::readFile(dir.path() / "mine.txt"), "mine");
    EXPECT_EQ(testing_support::readFile(dir.path() / taken), "mine");
    // Nothing is left beside the name, whatever became of it.
    const auto entries = std::distance(fs::directory_iterator(dir.path()),
                                       fs::directory_iterator());
    const bool added = c.error == 0 && (std::string(c.path) == "new.svg" ||
                                        std::string(c.path) == "taken.svg");
    // Five entries were set up; replacing "old.svg" or "link.svg" keeps five, while "new.svg" and
    // "taken.svg" make six.
    EXPECT_EQ(entries, added ? 6 : 5);
  }
}

}  // namespace
}  // namespace terrain::posix
