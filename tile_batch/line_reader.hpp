#ifndef TERRAIN_TILE_BATCH_LINE_READER_HPP_
#define TERRAIN_TILE_BATCH_LINE_READER_HPP_

#include <sys/types.h>

#include <array>
#include <string>

namespace terrain {

// Reads the lines an open regular file holds when the reader is made, from
// its start, through a buffer of its own. Reads are positioned (pread), so
// the descriptor's file offset, which other processes may share, neither
// matters nor moves.
class LineReader {
 public:
  // Reads from `fd`, which stays owned by the caller, the bytes it holds
  // now: whatever is written to the file later is never read. When its size
  // cannot be learnt, nothing is read and error() tells why.
  explicit LineReader(int fd);

  // Reads the next line, of any length, into `line` without its line end
  // (LF, or CR LF); a last line without LF is taken whole. Returns false at
  // the end of what the file held or when a read failed, which error() then
  // tells.
  bool next(std::string& line);

  // Returns the error number of the read that failed, or 0.
  int error() const { return error_; }

 private:
  // Refills the buffer; returns false at the end of the file or on error.
  bool fill();

  static constexpr std::size_t kBufferSize = 8192;

  int fd_;
  off_t size_ = 0;    // of the file when the reader was made
  off_t offset_ = 0;  // of the next read in the file
  std::array<char, kBufferSize> buffer_{};
  std::size_t begin_ = 0;  // of the unread bytes in buffer_
  std::size_t end_ = 0;
  int error_ = 0;
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_LINE_READER_HPP_
