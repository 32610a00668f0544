#include "tile_batch/line_writer.hpp"

#include <unistd.h>

#include <cerrno>

namespace terrain {
namespace {

// Long enough for every line the sweep prints itself; report lines may be
// longer and grow the buffer once.
constexpr std::size_t kInitialCapacity = 256;

}  // namespace

LineWriter::LineWriter(int fd) : fd_(fd) { buffer_.reserve(kInitialCapacity); }

bool LineWriter::printLine(std::string_view line) {
  buffer_.assign(line);
  buffer_ += '\n';
  return writeAll(buffer_.data(), buffer_.size());
}

bool LineWriter::print(std::string_view text) {
  return writeAll(text.data(), text.size());
}

bool LineWriter::writeAll(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (written == 0) {
      // Only a zero-length request may write nothing; treat it as lost.
      error_ = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace terrain
