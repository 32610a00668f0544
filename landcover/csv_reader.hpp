#ifndef TERRAIN_LANDCOVER_CSV_READER_HPP_
#define TERRAIN_LANDCOVER_CSV_READER_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "posix/stream_buffer.hpp"

namespace terrain {

// One record of CSV input, or the first part of one longer than the buffer.
struct CsvRecord {
  // The record's bytes as they came, without its line end; for a record that
  // does not fit the reader's buffer, only its first bytes, the rest coming
  // from CsvReader::nextPart(). Valid until the next read.
  std::string_view text;
  // "\n", "\r\n", "\r", or "" at the end of the input; for a record read in
  // parts, known only once its last part is read.
  std::string_view lineEnd;
  // The number of the record's first line; 1 for the first line of the
  // input, every line end counted, inside quotes too.
  std::uint64_t line = 0;
  // Whether `text` is the whole record; if not, CsvReader::nextPart() gives
  // the rest.
  bool whole = true;
  // Whether the input ended inside a quoted field of the record; for a
  // record read in parts, known only once its last part is read.
  bool unclosedQuote = false;
  // Whether this is no record but the LF of a CR LF whose CR ended the
  // record before it: that record was returned at its CR, no more input
  // having come, so that a co-process gets its answer at once. Its text is
  // empty, its lineEnd "\n" (written after the record before it) and its
  // line that record's.
  bool restOfLineEnd = false;
  // For a whole record of at most CsvReader::kIndexedSeparators separators
  // outside quotes, their offsets in `text`, in order, found by the same
  // scan that found the record's end; nullptr for any other record. Valid
  // until the next call of next() or buffered(), which reuse them.
  const std::size_t* separators = nullptr;
  std::size_t separatorCount = 0;
};

// Splits what a descriptor delivers into CSV records, in a fixed buffer:
// memory stays the same whatever the length of the input or of its records.
//
// Fields are separated by the separator (a comma unless set); a field that
// starts with a double quote runs to the next lone double quote, "" standing
// for one, and may hold separators, CRs and LFs. A record ends at an LF, a CR
// LF or a lone CR outside quotes, or at the end of the input, as Python's
// csv module reads them. A record that does not fit the buffer is returned
// in parts, so that it can be passed on whole without being held.
//
// Bytes in, in any chunking, records out: the records, their parts joined,
// and their line ends are the same however the input's reads cut it, but
// for a CR that is the last byte to have come while no more input waits
// to be read. Such a CR ends its record at once (a lone CR being a line end
// too), and an LF that follows it comes as a record of its own marked
// restOfLineEnd.
class CsvReader {
 public:
  // Reads from the open descriptor `fd`, which stays the caller's, into a
  // buffer of `bufferBytes` bytes (at least kMinimumBufferBytes).
  // `beforeWait` is called before every read of the descriptor; when it
  // returns false, the input ends there.
  CsvReader(int fd, std::size_t bufferBytes, std::function<bool()> beforeWait);

  // The least buffer: a CR LF must fit it whole.
  static constexpr std::size_t kMinimumBufferBytes = 4;

  // How many separators of a record the reader notes where they stand: the
  // fields of nearly every export, and few enough to note at no cost.
  static constexpr std::size_t kIndexedSeparators = 62;

  // Sets the separator the records after the next are split by; quotes
  // count only at the start of a field, which the separator decides.
  void setSeparator(char separator) { separator_ = separator; }

  // Returns the next record, or nothing at the end of the input or when a
  // read failed, which error() then tells; the parts of a record returned
  // in parts that were not read are skipped.
  std::optional<CsvRecord> next();

  // Returns the next record when the buffer holds it whole, reading
  // nothing; otherwise nothing, and next() then reads (and returns the
  // records in parts, the rest of a line end and the last record). The
  // records it returns stay valid together until the next read.
  std::optional<CsvRecord> buffered();

  // Returns the next part of the record that next() returned in parts, or
  // nothing once it has all been returned; lineEnd() and unclosedQuote()
  // then tell how it ended. A failed read ends the record there.
  std::optional<std::string_view> nextPart();

  // Returns the error number of the read that failed, or 0.
  int error() const { return input_.error(); }

  // Returns the line end of the record next() returned last; for one
  // returned in parts, once nextPart() has returned nothing.
  std::string_view lineEnd() const { return lineEnd_; }

  // Returns whether the input ended inside a quoted field of the record
  // next() returned last; for one returned in parts, once nextPart() has
  // returned nothing.
  bool unclosedQuote() const { return unclosedQuote_; }

 private:
  // Where scanning stands inside a record.
  enum class State {
    kFieldStart,     // at the start of a field
    kUnquoted,       // inside a field that did not start with a quote
    kQuoted,         // inside quotes
    kQuoteInQuoted,  // after a quote inside quotes: a "" or the closing one
  };

  // Where the line end that ends a record stands in the buffer; returned
  // in registers, as a scan returns it at every record.
  struct LineEnd {
    std::size_t offset = 0;  // of its first byte
    std::size_t size = 0;    // 1 or 2; 0 for no line end
    bool found() const { return size != 0; }
  };

  // Returns the size of the line end that the LF or CR at `offset` makes,
  // outside quotes; 0 for a CR last in the buffer unless `atEnd` tells that
  // no byte follows it.
  std::size_t lineEndSize(std::size_t offset, bool atEnd) const;

  // Notes the separator at `offset` of the record under way.
  void noteSeparator(std::size_t offset);

  // Returns where scanning stands after `c`, a quote, CR or LF inside
  // quotes, counting a line end there.
  State afterInQuotes(char c, bool& afterCarriageReturn);

  // Counts the line end at `offset`, of `size` bytes, that ends a record,
  // starts scanning afresh and returns it.
  LineEnd endRecord(std::size_t offset, std::size_t size);

  // Where a scan stands: the offset of the next byte of the buffer and the
  // state before it.
  struct Cursor {
    std::size_t offset;
    State state;
    bool afterCarriageReturn;  // the last byte scanned was a CR
    std::size_t lineEndSize;   // at a line end, its size
  };

  // How a stretch of the scan ended.
  enum class Stop {
    kLineEnd,    // at the record's line end
    kLimit,      // at the end of the stretch, the record going on
    kWait,       // at a CR last in the buffer, which the next byte tells
    kIrregular,  // nowhere: the block needs scanning byte by byte
  };

  // Counts the line ends inside quotes that the mask `lineEnds` marks in
  // `block`, `afterCarriageReturn` telling whether a CR inside quotes came
  // just before it.
  void countQuotedLineEnds(const char* block, std::uint64_t lineEnds,
                           bool afterCarriageReturn);

  // Scans the kMaskedBlockBytes bytes from `at`, all of them in the
  // buffer, from their masks, when its quotes are those of well-formed
  // fields; otherwise returns kIrregular, having moved nothing. At a line
  // end, `at` is there.
  Stop scanBlock(Cursor& at, bool atEnd);

  // Scans the bytes from `at` to `limit` one run at a time, as the state
  // of each byte decides. At a line end, `at` is there.
  Stop scanBytes(Cursor& at, std::size_t limit, bool atEnd);

  // Scans on from scanned_ and returns the record's line end, or none
  // when the buffer holds none yet. A CR last in the buffer is left
  // unscanned unless `atEnd` tells that no byte follows it.
  LineEnd scan(bool atEnd);

  // Returns the bytes before `end`, which lineEnd_ then holds; drops them
  // and the line end, and starts scanning afresh.
  std::string_view takeThrough(const LineEnd& end);

  // Returns the scanned bytes, all of them part of a record that does not
  // fit the buffer; drops them.
  std::string_view takeScanned();

  // Returns all the buffer still holds, at the end of the input; drops it
  // and starts scanning afresh.
  std::string_view takeRest();

  // Gives `record` the separators the scan noted in it, when it is whole
  // and they were all noted.
  void addSeparators(CsvRecord& record) const;

  // Returns whether the buffer ends in a CR outside quotes that the scan
  // left for the next byte to tell.
  bool endsInCarriageReturn() const;

  // Returns the LF that follows a CR that ended the last record at once,
  // as a restOfLineEnd record, waiting for the next byte if need be; or
  // nothing when another byte follows, or none.
  std::optional<CsvRecord> takeLineFeedAfterCr();

  // Returns the next piece of the record: one that ends it, the scanned
  // bytes when the buffer is full, or nothing when more must be read first.
  // Sets `last` when the piece ends the record.
  std::optional<std::string_view> take(bool& last);

  posix::StreamBuffer input_;
  std::size_t bufferBytes_;
  char separator_ = ',';
  std::size_t scanned_ = 0;  // bytes of the buffer scanned, all of the record
  State state_ = State::kFieldStart;
  bool afterCarriageReturn_ = false;  // the last byte scanned was a CR
  std::uint64_t linesEnded_ = 0;      // line ends scanned so far
  // The first line of the record under way: a scan that stops inside it
  // counts the line ends inside its quotes.
  std::uint64_t nextRecordLine_ = 1;
  std::string_view lineEnd_;
  bool unclosedQuote_ = false;
  bool inParts_ = false;  // inside a record returned in parts
  // The last record ended at a CR before its next byte had come.
  bool lineFeedMayFollow_ = false;
  // The separators outside quotes scanned in the record under way, and
  // how many; their offsets past kIndexedSeparators are not kept.
  std::array<std::size_t, kIndexedSeparators> separators_{};
  std::size_t separatorCount_ = 0;
  // Those of the record last returned.
  std::size_t recordSeparators_ = 0;
};

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_READER_HPP_
