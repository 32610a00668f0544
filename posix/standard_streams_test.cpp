#include "posix/standard_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace terrain::posix {
namespace {

TEST(MoveAboveStandardStreamsTest, MovesOnlyADescriptorOfAStandardStream) {
  // Standard input is put away and its number freed, so that the next open
  // takes it as it would in a program started with `<&-`.
  Descriptor savedInput(
      ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, kFirstFreeDescriptor));
  ASSERT_TRUE(savedInput.valid());
  ASSERT_EQ(::close(STDIN_FILENO), 0);
  Descriptor low(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int lowNumber = low.get();
  const int error = moveAboveStandardStreams(low);
  const bool freed = ::fcntl(lowNumber, F_GETFD) == -1;
  const int flags = ::fcntl(low.get(), F_GETFD);
  ASSERT_EQ(::dup2(savedInput.get(), STDIN_FILENO), STDIN_FILENO);

  EXPECT_EQ(lowNumber, STDIN_FILENO);
  EXPECT_EQ(error, 0);
  EXPECT_GE(low.get(), kFirstFreeDescriptor);
  EXPECT_TRUE(freed) << "the standard stream's number stayed taken";
  EXPECT_NE(flags & FD_CLOEXEC, 0) << "the moved descriptor is inherited";

  Descriptor high(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int highNumber = high.get();
  ASSERT_GE(highNumber, kFirstFreeDescriptor);
  EXPECT_EQ(moveAboveStandardStreams(high), 0);
  EXPECT_EQ(high.get(), highNumber) << "moved though it was free already";

  Descriptor none;
  EXPECT_EQ(moveAboveStandardStreams(none), 0);
  EXPECT_FALSE(none.valid());
}

}  // namespace
}  // namespace terrain::posix
