#ifndef TERRAIN_POSIX_OUTPUT_BUFFER_HPP_
#define TERRAIN_POSIX_OUTPUT_BUFFER_HPP_

#include <cstddef>
#include <string_view>
#include <vector>

namespace terrain::posix {

// Collects output in a buffer of at most kCapacity bytes, grown only as far
// as the output needs, and writes it to a descriptor with writeAll, in large
// blocks or whenever the caller flushes: a caller that flushes after each
// line writes each line of up to kCapacity bytes in one write, and holds no
// more memory than its longest line takes. A failed write is remembered: from
// then on nothing more is written, and flush() reports it. Nothing is written
// on destruction, so that every write is checked by an explicit flush().
class OutputBuffer {
 public:
  // The buffer's largest size: large enough that writing costs little per
  // line.
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

  // Writes to the open descriptor `fd`, which stays the caller's.
  explicit OutputBuffer(int fd);

  // Adds `text`, first writing out what the buffer holds when it would not
  // fit; a text larger than the whole buffer is then written at once.
  // Does nothing after a failed write.
  void append(std::string_view text) {
    // Inline, for the few bytes of a field or a separator that fit: most
    // of an answer line's cost would otherwise be calls.
    if (text.size() <= buffer_.size() - size_ && error_ == 0) {
      char* const out = buffer_.data() + size_;
      for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
      size_ += text.size();
      return;
    }
    appendSlowly(text);
  }

  // Returns where `bytes` more bytes may be written at the end of what the
  // buffer holds, first writing that out when they would not fit beside it;
  // commit() then adds those of them the caller wrote. Returns nullptr after
  // a failed write, and for more than kCapacity bytes. For a caller that
  // writes a line in place, in fixed-size copies where it can.
  char* room(std::size_t bytes) {
    if (bytes <= buffer_.size() - size_ && error_ == 0) {
      return buffer_.data() + size_;
    }
    return roomSlowly(bytes);
  }

  // Adds the first `bytes` bytes written at what room() returned, at most
  // the bytes it was asked for.
  void commit(std::size_t bytes) { size_ += bytes; }

  // Writes out everything the buffer holds. Returns false when this or any
  // earlier write failed.
  bool flush();

  // Returns whether a write has failed.
  bool failed() const { return error_ != 0; }

  // Returns the error number of the first failed write, or 0.
  int error() const { return error_; }

 private:
  // Adds `text` when it does not fit beside what the buffer holds.
  void appendSlowly(std::string_view text);

  // Returns room() when the bytes do not fit beside what the buffer holds.
  char* roomSlowly(std::size_t bytes);

  int fd_;
  std::vector<char> buffer_;  // grown up to kCapacity
  std::size_t size_ = 0;      // the bytes of buffer_ in use
  int error_ = 0;
};

}  // namespace terrain::posix

#endif  // TERRAIN_POSIX_OUTPUT_BUFFER_HPP_
