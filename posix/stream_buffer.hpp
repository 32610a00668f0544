#ifndef TERRAIN_POSIX_STREAM_BUFFER_HPP_
#define TERRAIN_POSIX_STREAM_BUFFER_HPP_

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace terrain::posix {

// The bytes a stream (a pipe, a terminal, a file read in order, such as
// standard input) has delivered and its reader has not yet used, in a fixed
// buffer: the reader looks at them, drops what it has used and asks for
// more, so that memory stays the same whatever the length of the input.
class StreamBuffer {
 public:
  // The capacity the readers built on a StreamBuffer take unless told
  // otherwise: large enough that reading costs little per line.
  static constexpr std::size_t kDefaultCapacity = std::size_t{64} * 1024;

  // Reads from the open descriptor `fd`, which stays the caller's, into a
  // buffer of `capacity` bytes. `beforeWait` is called before every read of
  // the descriptor; when it returns false, the input ends there. A
  // descriptor left non-blocking is waited on (poll) as a blocking one would
  // be, and an interrupted read is tried again.
  StreamBuffer(int fd, std::size_t capacity, std::function<bool()> beforeWait);

  // Returns the bytes delivered and not yet dropped. Valid until the next
  // fill().
  std::string_view bytes() const {
    return {buffer_.data() + begin_, end_ - begin_};
  }

  // Drops the first `count` bytes of bytes(), which the reader has used.
  void drop(std::size_t count) { begin_ += count; }

  // Moves bytes() to the front of the buffer and reads once more after
  // beforeWait, adding what it reads to bytes(). Returns false, and from
  // then on reads nothing more, at the end of the input, when beforeWait
  // returned false (stopped()), or when the read failed (error()). A full
  // buffer can take nothing more: the reader must drop bytes first.
  bool fill();

  // Returns whether the next fill() would wait for input, none having
  // arrived yet (posix::wouldWaitForInput); false once the input ended.
  bool wouldWait() const;

  // Returns whether beforeWait ended the input.
  bool stopped() const { return stopped_; }

  // Returns the error number of the read that failed, or 0.
  int error() const { return error_; }

 private:
  int fd_;
  std::function<bool()> beforeWait_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the first byte not yet dropped
  std::size_t end_ = 0;    // one past the last byte read
  bool ended_ = false;     // nothing more will be read
  bool stopped_ = false;
  int error_ = 0;
};

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_STREAM_BUFFER_HPP_
