#include "posix/fault_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "posix/descriptor.hpp"
#include "posix/mapping.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain::posix {
namespace {

// Four pages of a file, mapped, that a test cuts short.
class FaultGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    pageBytes_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    content_.assign(kPages * pageBytes_, '\0');
    for (std::size_t i = 0; i < content_.size(); ++i) {
      content_[i] = static_cast<char>(i % kCodes);
    }
    testing_support::writeFile(path_, content_);
    file_ = testing_support::openFile(path_, O_RDONLY);
    ASSERT_TRUE(file_.valid());
    mapping_ = Mapping(file_.get(), kPages * pageBytes_);
    ASSERT_TRUE(mapping_.valid()) << mapping_.error();
  }

  static int code(std::size_t offset) {
    return static_cast<int>(offset % kCodes);
  }

  static constexpr std::size_t kPages = 4;
  static constexpr std::size_t kCodes = 251;
  const testing_support::TempDir dir_;
  const std::filesystem::path path_ = dir_.path() / "file";
  std::size_t pageBytes_ = 0;
  std::string content_;
  Descriptor file_;
  Mapping mapping_;
};

// A load at `offset` and what it gives.
struct LoadCase {
  const char* name;
  std::size_t offset;
  int expected;
};

TEST_F(FaultGuardTest,
       ALoadPastTheEndOfAFileCutShortFailsAndTheRestStillReads) {
  const FaultGuard guard;
  ASSERT_EQ(guard.error(), 0);
  const std::size_t last = kPages * pageBytes_ - 1;
  EXPECT_EQ(guardedLoad(mapping_, 0), code(0));
  EXPECT_EQ(guardedLoad(mapping_, last), code(last));
  EXPECT_EQ(guardedLoad(mapping_, last + 1), kFaultedLoad)
      << "past the mapping";

  std::filesystem::resize_file(path_, pageBytes_ + 1);
  const LoadCase kCases[] = {
      {"the first byte", 0, code(0)},
      {"the file's last byte", pageBytes_, code(pageBytes_)},
      {"a zero with bytes after it in its page", 2 * kCodes, 0},
      // The rest of the file's last page shows as zeros, which only a read
      // of the file tells from its bytes; it faults from the next page on.
      {"beyond the end, in its page", pageBytes_ + 1, kUnprovenZero},
      {"the end of that page", 2 * pageBytes_ - 1, kUnprovenZero},
      {"the next page", 2 * pageBytes_, kFaultedLoad},
      {"the last page", last, kFaultedLoad},
      // A second fault is caught as the first was: the handler left no
      // signal blocked.
      {"the next page again", 2 * pageBytes_ + 7, kFaultedLoad},
      {"the first byte again", 1, code(1)},
  };
  for (const LoadCase& c : kCases) {
    EXPECT_EQ(guardedLoad(mapping_, c.offset), c.expected) << c.name;
  }

  // Grown again, the file reads again: zeros that end its pages, then the
  // bytes written back.
  std::filesystem::resize_file(path_, kPages * pageBytes_);
  EXPECT_EQ(guardedLoad(mapping_, last), kUnprovenZero);
  testing_support::writeFile(path_, content_);
  EXPECT_EQ(guardedLoad(mapping_, last), code(last));
}

TEST_F(FaultGuardTest, AZeroBeforeTheProvenLengthIsTheFilesOwn) {
  const FaultGuard guard;
  ASSERT_EQ(guard.error(), 0);
  std::filesystem::resize_file(path_, pageBytes_ + 1);
  const std::size_t pastTheEnd = pageBytes_ + 1;
  struct Case {
    const char* name;
    std::size_t provenBytes;
    int expected;
  };
  // Only the caller knows how long the file was when it last looked: a zero
  // before that length is not looked into, one at or after it is.
  const Case kCases[] = {
      {"nothing proven", 0, kUnprovenZero},
      {"proven up to the zero", pastTheEnd, kUnprovenZero},
      {"proven past the zero", pastTheEnd + 1, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(guardedLoad(mapping_, pastTheEnd, c.provenBytes), c.expected)
        << c.name;
  }
  EXPECT_EQ(guardedLoad(mapping_, 2 * pageBytes_, kPages * pageBytes_),
            kFaultedLoad)
      << "a page the file no longer reaches faults whatever is proven";
}

TEST_F(FaultGuardTest, ARunOfLoadsGoesOnPastEachFault) {
  const FaultGuard guard;
  ASSERT_EQ(guard.error(), 0);
  std::filesystem::resize_file(path_, pageBytes_ + 1);
  // One run, in this order: faults between bytes that read, twice in a
  // row, and at its last load.
  const LoadCase kCases[] = {
      {"the first byte", 0, code(0)},
      {"the next page", 2 * pageBytes_, kFaultedLoad},
      {"the file's last byte", pageBytes_, code(pageBytes_)},
      {"beyond the end, in its page", pageBytes_ + 1, kUnprovenZero},
      {"the last page", kPages * pageBytes_ - 1, kFaultedLoad},
      {"the next page again", 2 * pageBytes_ + 7, kFaultedLoad},
      {"past the mapping", kPages * pageBytes_, kFaultedLoad},
      {"a zero with bytes after it in its page", 2 * kCodes, 0},
      {"the last page again", kPages * pageBytes_ - 2, kFaultedLoad},
  };
  std::vector<std::size_t> offsets(std::size(kCases));
  std::transform(std::begin(kCases), std::end(kCases), offsets.begin(),
                 [](const LoadCase& c) { return c.offset; });
  std::vector<int> bytes(offsets.size(), 1);
  guardedLoads(mapping_, offsets.data(), bytes.data(), offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(bytes[i], kCases[i].expected) << kCases[i].name;
  }
}

TEST_F(FaultGuardTest, PutsBackTheDispositionItReplaced) {
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
  {
    const FaultGuard guard;
    struct sigaction during {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &during), 0);
    EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
  }
  struct sigaction after {};
  ASSERT_EQ(sigaction(SIGBUS, nullptr, &after), 0);
  EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
  EXPECT_EQ(after.sa_flags, before.sa_flags);
}

// Any bus error but a guarded load's own keeps the default action: the
// process dies of the signal, as it would without the guard.
TEST_F(FaultGuardTest, AnyOtherBusErrorEndsTheProcess) {
  const std::size_t beyond = 2 * pageBytes_;
  EXPECT_EXIT(
      {
        const FaultGuard guard;
        std::filesystem::resize_file(path_, pageBytes_);
        // An unguarded load from the same mapping.
        static_cast<void>(*static_cast<const volatile unsigned char*>(
            mapping_.data() + beyond));
      },
      testing::KilledBySignal(SIGBUS), "");
  EXPECT_EXIT(
      {
        const FaultGuard guard;
        static_cast<void>(kill(getpid(), SIGBUS));
      },
      testing::KilledBySignal(SIGBUS), "");
}

}  // namespace
}  // namespace terrain::posix
