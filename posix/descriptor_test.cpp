/*
 * Follows descriptors of /dev/null through moves, release and replacement, asking the system with
 * isOpen() whether a number is still open, not just the object that held it.
 */
#include "posix/descriptor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace terrain::posix {
namespace {

// Returns true when `fd` is an open descriptor of this process.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(DescriptorTest, ClosesWhatItOwnsExactlyOnce) {
  // Declared outside the block, so that the number can still be checked after its last owner is
  // destroyed.
  int fd = -1;
  {
    Descriptor first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(first.valid());
    fd = first.get();
    Descriptor second(std::move(first));
    EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(second.get(), fd);
    Descriptor third;
    EXPECT_FALSE(third.valid());
    third = std::move(second);
    EXPECT_EQ(third.get(), fd);
    EXPECT_TRUE(isOpen(fd));
  }
  EXPECT_FALSE(isOpen(fd)) << "left open";

  Descriptor kept(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int released = kept.release();
  EXPECT_FALSE(kept.valid());
  kept.close();
  EXPECT_TRUE(isOpen(released)) << "closed after release";
  Descriptor owner(released);
  // The new file is opened while `released` is still open, so it gets another number and cannot
  // make the old one look open.
  owner = Descriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(isOpen(released)) << "the descriptor replaced was left open";
  owner.close();
  EXPECT_FALSE(owner.valid());
}

}  // namespace
}  // namespace terrain::posix
