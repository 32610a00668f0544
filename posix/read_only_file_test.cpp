/*
 * Runs ReadOnlyFile against real files in a temporary directory. One test opens each kind of name
 * and compares the result; the other follows one open file through reads, a refused offset and a
 * change of length, then asks the same of an object that never opened anything.
 */
#include "posix/read_only_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::posix {
namespace {

TEST(ReadOnlyFileTest, OpensRegularFilesOnlyAndNeverWaits) {
  const testing_support::TempDir dir;
  testing_support::writeFile(dir.path() / "data", "0123456789");
  std::filesystem::create_directory(dir.path() / "folder");
  // Opening a FIFO without a writer would wait for one without end.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), S_IRUSR | S_IWUSR), 0);
  // The relative target is resolved from the link's own directory, so it names the data file
  // above.
  std::filesystem::create_symlink("data", dir.path() / "link");
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const Case kCases[] = {
      {"a regular file", dir.path() / "data", 0},
      {"a link to one", dir.path() / "link", 0},
      {"a missing name", dir.path() / "missing", ENOENT},
      {"a directory", dir.path() / "folder", EISDIR},
      {"a FIFO", dir.path() / "fifo", ReadOnlyFile::kNotARegularFile},
      {"a device", "/dev/null", ReadOnlyFile::kNotARegularFile},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ReadOnlyFile file;
    EXPECT_EQ(file.open(c.path), c.error);
    EXPECT_EQ(file.isOpen(), c.error == 0);
    if (file.isOpen()) {
      // Holds whichever standard streams the test runner left open.
      EXPECT_GT(file.descriptor(), STDERR_FILENO);
    }
  }
}

TEST(ReadOnlyFileTest, TellsItsSizeAndReadsAtOffsets) {
  const testing_support::TempDir dir;
  testing_support::writeFile(dir.path() / "data", "0123456789");
  ReadOnlyFile file;
  ASSERT_EQ(file.open(dir.path() / "data"), 0);
  // Starts at a value no file length has, so a call that set nothing would show.
  std::int64_t bytes = -1;
  EXPECT_EQ(file.size(bytes), 0);
  EXPECT_EQ(bytes, 10);
  std::string data(4, '\0');
  std::size_t count = 0;
  // Offset 8 of 10 bytes leaves two, so a request for four sets count to 2.
  EXPECT_EQ(file.readAt(8, data.data(), data.size(), count), 0);
  EXPECT_EQ(data.substr(0, count), "89");
  // An offset no file offset can hold is refused, not wrapped to a negative
  // one.
  EXPECT_EQ(file.readAt(std::numeric_limits<std::uint64_t>::max(), data.data(),
                        data.size(), count),
            EINVAL);
  // The read before left 2 here, so 0 shows that the refused call reset it.
  EXPECT_EQ(count, 0U);

  // The file changed after opening is told as it is now.
  testing_support::writeFile(dir.path() / "data", "01");
  // The held descriptor sees the new length because the same file is rewritten; a new file put
  // under the name would leave it at 10.
  EXPECT_EQ(file.size(bytes), 0);
  EXPECT_EQ(bytes, 2);
  EXPECT_EQ(file.openedBytes(), 10) << "the length it had when opened";

  // Without a descriptor the system calls fail with EBADF, while openedBytes answers without a
  // call.
  const ReadOnlyFile none;
  EXPECT_EQ(none.openedBytes(), -1);
  EXPECT_EQ(none.size(bytes), EBADF);
  EXPECT_EQ(none.readAt(0, data.data(), data.size(), count), EBADF);
}

}  // namespace
}  // namespace terrain::posix
