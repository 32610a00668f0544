#ifndef TERRAIN_LANDCOVER_CSV_READER_HPP_
#define TERRAIN_LANDCOVER_CSV_READER_HPP_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "posix/stream_buffer.hpp"

namespace terrain {

// One record of CSV input.
struct CsvRecord {
  // The record's bytes as they came, without its line end; for a record
  // longer than the reader's limit, only its first bytes, the rest coming
  // from CsvReader::nextPart(). Valid until the next read.
  std::string_view text;
  // "\n", "\r\n", or what ended the input ("" or "\r"); for a record longer
  // than the limit, known only once its last part is read.
  std::string_view lineEnd;
  // The number of the record's first line; 1 for the first line of the
  // input, every LF counted, inside quotes too.
  std::uint64_t line = 0;
  // Whether the record is longer than the reader's limit.
  bool tooLong = false;
  // Whether the input ended inside a quoted field of the record.
  bool unclosedQuote = false;
};

// Splits what a descriptor delivers into CSV records, in a fixed buffer:
// memory stays the same whatever the length of the input or of its records.
//
// Fields are separated by commas; a field that starts with a double quote
// runs to the next lone double quote, "" standing for one, and may hold
// commas, CRs and LFs. A record ends at an LF outside quotes, or at the end
// of the input; a CR before the LF is part of its line end. A record longer
// than the
// limit is returned in parts, so that it can be passed on whole without
// being held.
class CsvReader {
 public:
  // How long a record may be and how much the buffer holds, in bytes.
  struct Sizes {
    std::size_t maxRecordBytes;
    // Raised to maxRecordBytes + 3 when less, so that a record of the
    // longest length fits with its line end.
    std::size_t bufferBytes = posix::StreamBuffer::kDefaultCapacity;
  };

  // Reads from the open descriptor `fd`, which stays the caller's; records
  // of more than `sizes.maxRecordBytes` are too long. `beforeWait` is called
  // before every read of the descriptor; when it returns false, the input
  // ends there.
  CsvReader(int fd, Sizes sizes, std::function<bool()> beforeWait);

  // Returns the next record, or nothing at the end of the input or when a
  // read failed, which error() then tells; the parts of a record too long
  // that were not read are skipped.
  std::optional<CsvRecord> next();

  // Returns the next part of the record too long that next() returned last,
  // or nothing once it has all been returned; lineEnd() then tells how it
  // ended. A failed read ends the record there.
  std::optional<std::string_view> nextPart();

  // Returns the error number of the read that failed, or 0.
  int error() const { return input_.error(); }

  // Returns the line end of the record next() returned last; for one
  // returned in parts, once nextPart() has returned nothing.
  std::string_view lineEnd() const { return lineEnd_; }

 private:
  // Where scanning stands inside a record.
  enum class State {
    kFieldStart,     // at the start of a field
    kUnquoted,       // inside a field that did not start with a quote
    kQuoted,         // inside quotes
    kQuoteInQuoted,  // after a quote inside quotes: a "" or the closing one
  };

  // Returns where scanning stands after the byte `c`, an LF aside, read in
  // `state`.
  static State after(State state, char c);

  // Scans on from scanned_ and returns the offset in input_ of the LF that
  // ends the record, or nothing when input_ holds no such LF.
  std::optional<std::size_t> scan();

  // Returns the bytes of input_ before the LF at offset `lineFeed`, without
  // their line end, which lineEnd_ then holds; drops them and the LF.
  std::string_view takeThrough(std::size_t lineFeed);

  // Returns the scanned bytes of input_, all of them part of a record too
  // long, but a last CR that may begin its line end; drops them.
  std::string_view takeScanned();

  // Returns all input_ still holds, at the end of the input, without a last
  // CR, which lineEnd_ then holds; drops it and starts scanning afresh.
  std::string_view takeRest();

  // Returns the line end that `text`'s last byte and `lf` make, and drops a
  // CR that is part of it from `text`.
  static std::string_view takeLineEnd(std::string_view& text, bool lf);

  std::size_t maxRecordBytes_;
  posix::StreamBuffer input_;
  std::size_t scanned_ = 0;  // bytes of input_ scanned, all of the record
  State state_ = State::kFieldStart;
  std::uint64_t linesEnded_ = 0;  // LFs scanned so far
  std::string_view lineEnd_;
  bool inParts_ = false;  // inside a record too long, returning its parts
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_READER_HPP_
