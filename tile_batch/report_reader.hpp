#ifndef TERRAIN_TILE_BATCH_REPORT_READER_HPP_
#define TERRAIN_TILE_BATCH_REPORT_READER_HPP_

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string>

namespace terrain {

// Reads the lines of a report: a regular file that another process (a
// builder) wrote through a descriptor of its own, read here from its start
// and only as far as it reached when the reader was made, whatever is
// written to it later. Reads are positioned (readAt), so the descriptor's
// file offset, which the writer may share, neither matters nor moves.
class ReportReader {
 public:
  // Reads from `fd`, which stays owned by the caller, the bytes the file
  // holds now. When its size cannot be learnt, nothing is read and error()
  // tells why.
  explicit ReportReader(int fd);

  // Reads the next line, of any length, into `line` without its line end
  // (LF, or CR LF); a last line without LF is taken whole. Returns false at
  // the end of what the file held or when a read failed, which error() then
  // tells.
  bool next(std::string& line);

  // Returns the error number of the read that failed, or 0.
  int error() const { return error_; }

  // Returns the size in bytes the file had when the reader was made: as far
  // as it reads.
  off_t size() const { return size_; }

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

#endif  // TERRAIN_TILE_BATCH_REPORT_READER_HPP_
