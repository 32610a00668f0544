#ifndef TERRAIN_POSIX_STREAM_LINE_READER_HPP_
#define TERRAIN_POSIX_STREAM_LINE_READER_HPP_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "posix/stream_buffer.hpp"

namespace terrain::posix {

// Splits what a stream (a pipe, a terminal, a file read in order, such as
// standard input) delivers into lines, in a fixed buffer: memory stays the
// same whatever the length of the input or of its lines.
//
// A line ends at LF, or at the end of the input; a CR before its end is not
// part of it. A line longer than the limit is returned once, marked, with
// the bytes of it the buffer holds, and the rest of it is skipped unread.
class StreamLineReader {
 public:
  // One line of the input, without its line end.
  struct Line {
    // The line's bytes, without the LF and a CR before it; for a line
    // longer than the reader's limit, only its first bytes. Valid until the
    // next read.
    std::string_view text;
    // 1 for the first line of the input; blank lines count.
    std::uint64_t number = 0;
    // Whether the line is longer than the reader's limit.
    bool tooLong = false;
  };

  // How long a line may be and how much the buffer holds, in bytes.
  struct Sizes {
    std::size_t maxLineBytes;
    // Raised to maxLineBytes + 2 when less, so that a line of the longest
    // length fits with its CR and LF.
    std::size_t bufferBytes = StreamBuffer::kDefaultCapacity;
  };

  // Reads from the open descriptor `fd`, which stays the caller's; lines of
  // more than `sizes.maxLineBytes` are too long. `beforeWait` is called
  // before every read of the descriptor, that is whenever all that was read
  // before is used up; when it returns false, the input ends there. A
  // descriptor left non-blocking is waited on (poll) as a blocking one
  // would be, and an interrupted read is tried again.
  StreamLineReader(int fd, Sizes sizes, std::function<bool()> beforeWait);

  // Returns the next line, or nothing at the end of the input or when a
  // read failed, which error() then tells.
  std::optional<Line> next();

  // Returns the next line when the buffer holds it whole (a line too long
  // counts once its limit is passed), reading nothing; otherwise nothing,
  // and next() then reads. The lines it returns stay valid together until
  // the next read, so that a block of them can be answered at once.
  std::optional<Line> buffered();

  // Returns the error number of the read that failed, or 0.
  int error() const { return input_.error(); }

 private:
  // Returns `text` as the next line.
  Line takeLine(std::string_view text);

  std::size_t maxLineBytes_;
  StreamBuffer input_;
  std::size_t scanned_ = 0;  // bytes of input_ known to hold no LF
  std::uint64_t lineNumber_ = 0;
  bool skipping_ = false;  // inside a line already returned as too long
};

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_STREAM_LINE_READER_HPP_
