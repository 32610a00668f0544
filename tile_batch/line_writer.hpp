#ifndef TERRAIN_TILE_BATCH_LINE_WRITER_HPP_
#define TERRAIN_TILE_BATCH_LINE_WRITER_HPP_

#include <string>
#include <string_view>

namespace terrain {

// Writes whole lines to one open file descriptor, each with a single write
// as soon as it is made, so that a script reading the output sees every line
// at once. Interrupted and partial writes are carried on; the first write
// that fails is remembered, and nothing is written after it.
class LineWriter {
 public:
  // Writes to `fd`, which stays owned by the caller.
  explicit LineWriter(int fd);

  // Writes `line` and a line end. Returns false when this or an earlier
  // write failed.
  bool printLine(std::string_view line);

  // Writes `text` as it is, with no line end. Returns false when this or an
  // earlier write failed.
  bool print(std::string_view text);

  // Returns true when no write has failed so far.
  bool ok() const { return error_ == 0; }

  // Returns the error number of the first failed write, or 0.
  int error() const { return error_; }

 private:
  bool writeAll(const char* data, std::size_t size);

  int fd_;
  int error_ = 0;
  std::string buffer_;  // reused for every line, so printing allocates once
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_LINE_WRITER_HPP_
