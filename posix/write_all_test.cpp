#include "posix/write_all.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "posix/descriptor.hpp"

namespace terrain::posix {
namespace {

constexpr std::size_t kChunk = 4096;

// Returns everything `fd` delivers up to its end.
std::string drain(int fd) {
  std::string all;
  char chunk[kChunk];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return all;
    all.append(chunk, static_cast<std::size_t>(got));
  }
}

TEST(WriteAllTest, WaitsOnAFullNonBlockingDescriptorAndLosesNothing) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0) << std::strerror(errno);
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK), 0);
  // Filled up to the last byte first, so that the write below meets a full
  // pipe whatever its size, and carries on through partial writes while the
  // reader drains it.
  std::string sent;
  for (;;) {
    const char byte = static_cast<char>('a' + sent.size() % 26);
    const ssize_t written = ::write(writeEnd.get(), &byte, 1);
    if (written != 1) {
      ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
      break;
    }
    sent += byte;
  }
  std::string text(std::size_t{1} << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>('0' + i % 10);
  }
  std::string received;
  std::thread reader([&] { received = drain(readEnd.get()); });
  const int error = writeAll(writeEnd.get(), text);
  writeEnd.close();
  reader.join();
  EXPECT_EQ(error, 0) << std::strerror(error);
  EXPECT_TRUE(received == sent + text)
      << received.size() << " bytes received of " << sent.size() + text.size();
}

// Failed writes: see OutputBufferTest, whose table of failures checks
// writeAll as well.
TEST(WriteAllTest, AnEmptyTextWritesNothingAndCannotFail) {
  const Descriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.valid());
  EXPECT_EQ(writeAll(full.get(), ""), 0);
  EXPECT_EQ(writeAll(full.get(), "x"), ENOSPC);
  EXPECT_EQ(writeAll(-1, "x"), EBADF) << "no descriptor";
}

}  // namespace
}  // namespace terrain::posix
