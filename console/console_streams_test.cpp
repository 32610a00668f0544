/*
 * Checks, on real descriptors, that messages and output land in the right order and that a lost
 * output is told once and fails the run. Each test points descriptors 1 and 2 at files, drives a
 * ConsoleStreams inside that scope, and reads the files only after the scope has put the test's
 * own streams back.
 */
#include "console/console_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "posix/descriptor.hpp"
#include "posix/standard_streams.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

constexpr int kFailureStatus = 1;

// Points standard output at `outPath` and standard error at `errPath` for
// the life of the object, and puts the test's own streams back after it.
class RedirectedStreams {
 public:
  RedirectedStreams(const std::string& outPath, const std::string& errPath)
      : savedOut_(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC,
                          posix::kFirstFreeDescriptor)),
        savedErr_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC,
                          posix::kFirstFreeDescriptor)) {
    redirect(outPath, STDOUT_FILENO);
    redirect(errPath, STDERR_FILENO);
  }
  RedirectedStreams(const RedirectedStreams&) = delete;
  RedirectedStreams& operator=(const RedirectedStreams&) = delete;
  // finish() may have closed descriptor 1 by now; dup2 opens that number again on the saved
  // stream, so later test reports have somewhere to go.
  ~RedirectedStreams() {
    static_cast<void>(::dup2(savedOut_.get(), STDOUT_FILENO));
    static_cast<void>(::dup2(savedErr_.get(), STDERR_FILENO));
  }

 private:
  // The ASSERT macros need a function returning void, so they cannot stand in the constructor
  // itself.
  static void redirect(const std::string& path, int target) {
    // The first test opens one path twice, which gives two separate offsets; O_APPEND sends each
    // write to the file's end, where otherwise one stream would overwrite the other.
    const posix::Descriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.valid()) << path;
    ASSERT_EQ(::dup2(fd.get(), target), target);
  }

  posix::Descriptor savedOut_;
  posix::Descriptor savedErr_;
};

TEST(ConsoleStreamsTest, AMessageStandsAfterTheOutputBeforeIt) {
  const testing_support::TempDir dir;
  const std::string both = (dir.path() / "both").string();
  int status = 0;
  {
    const RedirectedStreams streams(both, both);
    ConsoleStreams console("prog");
    console.out().append("answer 1\n");
    EXPECT_TRUE(console.printError(console.named("about answer 1\n")));
    console.out().append("answer 2\n");
    status = console.finish(0, kFailureStatus);
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing_support::readFile(both),
            "answer 1\nprog: about answer 1\nanswer 2\n");
}

TEST(ConsoleStreamsTest, FinishSaysOnceThatTheOutputWasLost) {
  const testing_support::TempDir dir;
  const std::string err = (dir.path() / "err").string();
  int status = 0;
  int again = 0;
  bool printed = true;
  {
    const RedirectedStreams streams("/dev/full", err);
    ConsoleStreams console("prog");
    console.out().append("lost\n");
    // The flush fails on /dev/full and sets the lost error; the second call skips that work and
    // answers from the stored error.
    status = console.finish(0, kFailureStatus);
    again = console.finish(0, kFailureStatus);
    // The earlier failed write makes the flush return false, so "after" must not reach the error
    // file.
    printed = console.printError("after\n");
  }
  EXPECT_EQ(status, kFailureStatus);
  // Told once, and the run still fails.
  EXPECT_EQ(again, kFailureStatus);
  EXPECT_FALSE(printed);
  EXPECT_EQ(testing_support::readFile(err),
            "prog: cannot write standard output: No space left on device\n");
}

}  // namespace
}  // namespace terrain
