#include "landcover/csv_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "landcover/byte_masks.hpp"

namespace terrain {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kQuote = '"';

// lineEnd_ views one of these constants, not the buffer, so it outlasts later reads.
constexpr std::string_view kLf = "\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kCr = "\r";
constexpr std::string_view kNoLineEnd;

}  // namespace

// Both members get the same raised size, since take() judges the buffer full by bufferBytes_. In a
// buffer of one byte, a CR would wait forever for the byte after it.
CsvReader::CsvReader(int fd, std::size_t bufferBytes,
                     std::function<bool()> beforeWait)
    : input_(fd, std::max(bufferBytes, kMinimumBufferBytes),
             std::move(beforeWait)),
      bufferBytes_(std::max(bufferBytes, kMinimumBufferBytes)) {}

CsvReader::LineEnd CsvReader::endRecord(std::size_t offset, std::size_t size) {
  ++linesEnded_;
  nextRecordLine_ = linesEnded_ + 1;
  recordSeparators_ = separatorCount_;
  separatorCount_ = 0;
  state_ = State::kFieldStart;
  afterCarriageReturn_ = false;
  scanned_ = 0;
  return LineEnd{offset, size};
}

namespace {

using byte_masks_detail::kLowBits;
using byte_masks_detail::kWordBytes;
using byte_masks_detail::Word;
using byte_masks_detail::zeroBytes;

// Returns the index in its word of the first byte whose high bit `found`
// sets, one set exactly in each byte found.
inline std::size_t firstByte(Word found) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  // The first byte in memory is the highest of a word loaded here.
  return static_cast<std::size_t>(__builtin_clzll(found)) / kWordBytes;
#else
  // The first byte in memory is the lowest of a word loaded here.
  return static_cast<std::size_t>(__builtin_ctzll(found)) / kWordBytes;
#endif
}

// Returns the index of the first of `a`, `b` and `c` in data[from..size),
// or `size`: a run of bytes that mean nothing where they stand, passed in a
// loop of its own, a word at a time, so that a quoted name costs a few
// tests rather than three for each of its bytes.
// Three bytes to look for: no caller has them in another order to mix up.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline std::size_t findAny(const char* data, std::size_t from, std::size_t size,
                           char a, char b, char c) {
  const Word wordA = kLowBits * static_cast<unsigned char>(a);
  const Word wordB = kLowBits * static_cast<unsigned char>(b);
  const Word wordC = kLowBits * static_cast<unsigned char>(c);
  while (from + kWordBytes <= size) {
    Word word = 0;
    std::memcpy(&word, data + from, kWordBytes);
    const Word found = zeroBytes(word ^ wordA) | zeroBytes(word ^ wordB) |
                       zeroBytes(word ^ wordC);
    if (found != 0) return from + firstByte(found);
    from += kWordBytes;
  }
  while (from < size && data[from] != a && data[from] != b && data[from] != c) {
    ++from;
  }
  return from;
}

}  // namespace

// The parts of the scan are inline: they run at every byte or field.
inline void CsvReader::noteSeparator(std::size_t offset) {
  if (separatorCount_ < kIndexedSeparators) {
    separators_[separatorCount_] = offset;
  }
  ++separatorCount_;
}

inline CsvReader::State CsvReader::afterInQuotes(char c,
                                                 bool& afterCarriageReturn) {
  if (c == kQuote) {
    afterCarriageReturn = false;
    return State::kQuoteInQuoted;
  }
  // Inside quotes a CR LF is one line end too.
  if (c == kCarriageReturn || !afterCarriageReturn) ++linesEnded_;
  afterCarriageReturn = c == kCarriageReturn;
  return State::kQuoted;
}

inline std::size_t CsvReader::lineEndSize(std::size_t offset,
                                          bool atEnd) const {
  const std::string_view bytes = input_.bytes();
  if (bytes[offset] == kLineFeed) return 1;
  // Whether a CR ends the record alone or with an LF, only the next byte
  // tells.
  if (offset + 1 < bytes.size()) return bytes[offset + 1] == kLineFeed ? 2 : 1;
  return atEnd ? 1 : 0;
}

void CsvReader::countQuotedLineEnds(const char* block, std::uint64_t lineEnds,
                                    bool afterCarriageReturn) {
  for (; lineEnds != 0; lineEnds &= lineEnds - 1) {
    const unsigned bit = static_cast<unsigned>(__builtin_ctzll(lineEnds));
    // Inside quotes a CR LF is one line end too: an LF counts unless a CR
    // stands before it, in this block or, at its first byte, before it.
    const bool afterCr =
        bit == 0 ? afterCarriageReturn : block[bit - 1] == kCarriageReturn;
    if (block[bit] == kCarriageReturn || !afterCr) ++linesEnded_;
  }
}

inline CsvReader::Stop CsvReader::scanBlock(Cursor& at, bool atEnd) {
  const char* const block = input_.bytes().data() + at.offset;
  const ByteMasks masks = maskBytes(block, separator_);
  // Every quote toggles between inside and outside quotes: the state after
  // each byte, as long as each quote stands where a scan byte by byte gives
  // it a meaning.
  const std::uint64_t inside =
      prefixParity(masks.quote) ^
      (at.state == State::kQuoted ? ~std::uint64_t{0} : 0);
  const std::uint64_t opening = masks.quote & inside;
  const std::uint64_t closing = masks.quote & ~inside;
  // A quote opens a field only at its start; after a closing quote, it is
  // one of a "" pair.
  const bool startsField =
      at.state == State::kFieldStart || at.state == State::kQuoteInQuoted;
  const std::uint64_t mayOpen =
      ((masks.separator | masks.lineEnd | closing) << 1) |
      (startsField ? 1 : 0);
  // A quote inside a field that did not start with one is one of its
  // bytes: the byte-by-byte scan's to read.
  if ((opening & ~mayOpen) != 0) return Stop::kIrregular;
  const std::uint64_t quotedLineEnds = masks.lineEnd & inside;
  for (std::uint64_t outside = (masks.separator | masks.lineEnd) & ~inside;
       outside != 0; outside &= outside - 1) {
    const unsigned bit = static_cast<unsigned>(__builtin_ctzll(outside));
    const std::size_t offset = at.offset + bit;
    if (block[bit] == separator_) {
      noteSeparator(offset);
      continue;
    }
    // The record ends here: the line ends inside its quotes are those
    // before.
    const std::uint64_t before =
        quotedLineEnds & ((std::uint64_t{1} << bit) - 1);
    // Rare: the bytes are looked at only when there are some.
    if (before != 0) countQuotedLineEnds(block, before, at.afterCarriageReturn);
    at.offset = offset;
    at.lineEndSize = lineEndSize(offset, atEnd);
    if (at.lineEndSize != 0) return Stop::kLineEnd;
    // A CR last in the buffer, outside quotes.
    at.state = State::kUnquoted;
    at.afterCarriageReturn = false;
    return Stop::kWait;
  }
  constexpr std::uint64_t kLastByte = std::uint64_t{1}
                                      << (kMaskedBlockBytes - 1);
  if (quotedLineEnds != 0) {
    countQuotedLineEnds(block, quotedLineEnds, at.afterCarriageReturn);
  }
  at.state = (inside & kLastByte) != 0            ? State::kQuoted
             : (closing & kLastByte) != 0         ? State::kQuoteInQuoted
             : (masks.separator & kLastByte) != 0 ? State::kFieldStart
                                                  : State::kUnquoted;
  at.afterCarriageReturn = (quotedLineEnds & kLastByte) != 0 &&
                           block[kMaskedBlockBytes - 1] == kCarriageReturn;
  at.offset += kMaskedBlockBytes;
  return Stop::kLimit;
}

inline CsvReader::Stop CsvReader::scanBytes(Cursor& at, std::size_t limit,
                                            bool atEnd) {
  const char* const data = input_.bytes().data();
  const char separator = separator_;
  State state = at.state;
  bool afterCarriageReturn = at.afterCarriageReturn;
  std::size_t i = at.offset;
  Stop stop = Stop::kLimit;
  while (i < limit) {
    if (state == State::kQuoted) {
      // Inside quotes only a quote, a CR and an LF mean anything.
      const std::size_t run = i;
      i = findAny(data, i, limit, kQuote, kLineFeed, kCarriageReturn);
      if (i != run) afterCarriageReturn = false;
      if (i == limit) break;
      state = afterInQuotes(data[i], afterCarriageReturn);
      ++i;
      continue;
    }
    afterCarriageReturn = false;
    // A quote opens a field at its start, and after a closing quote is a ""
    // inside it.
    if (data[i] == kQuote && state != State::kUnquoted) {
      state = State::kQuoted;
      ++i;
      continue;
    }
    // Up to the next separator or line end the bytes are the field's, a
    // quote among them included: anything after a closing quote is taken,
    // as readers of CSV commonly take it, as more of the field.
    const std::size_t run = i;
    i = findAny(data, i, limit, separator, kLineFeed, kCarriageReturn);
    if (i != run) state = State::kUnquoted;
    if (i == limit) break;
    if (data[i] == separator) {
      noteSeparator(i);
      state = State::kFieldStart;
      ++i;
      continue;
    }
    at.lineEndSize = lineEndSize(i, atEnd);
    if (at.lineEndSize != 0) {
      at.offset = i;
      return Stop::kLineEnd;
    }
    stop = Stop::kWait;
    break;
  }
  at = Cursor{i, state, afterCarriageReturn, 0};
  return stop;
}

CsvReader::LineEnd CsvReader::scan(bool atEnd) {
  const std::size_t size = input_.bytes().size();
  Cursor at{scanned_, state_, afterCarriageReturn_, 0};
  // One pass over each byte, which finds the record's end and notes its
  // separators: nothing scans the record again to split it. Whole blocks
  // are scanned from their masks, without a branch for each field; what
  // they cannot settle, and the bytes short of a block at the buffer's end,
  // byte by byte.
  while (at.offset < size) {
    const std::size_t limit = std::min(size, at.offset + kMaskedBlockBytes);
    Stop stop = limit - at.offset == kMaskedBlockBytes ? scanBlock(at, atEnd)
                                                       : Stop::kIrregular;
    if (stop == Stop::kIrregular) stop = scanBytes(at, limit, atEnd);
    if (stop == Stop::kLineEnd) return endRecord(at.offset, at.lineEndSize);
    if (stop == Stop::kWait) break;
  }
  state_ = at.state;
  afterCarriageReturn_ = at.afterCarriageReturn;
  scanned_ = at.offset;
  return LineEnd{};
}

// Inline: it ends nearly every record.
inline std::string_view CsvReader::takeThrough(const LineEnd& end) {
  const std::string_view text = input_.bytes().substr(0, end.offset);
  // Must be read before the drop, which makes offsets count from the next record.
  lineEnd_ = end.size == 2                                   ? kCrLf
             : input_.bytes()[end.offset] == kCarriageReturn ? kCr
                                                             : kLf;
  input_.drop(end.offset + end.size);
  return text;
}

// Inline: it completes nearly every record.
inline void CsvReader::addSeparators(CsvRecord& record) const {
  if (record.whole && recordSeparators_ <= kIndexedSeparators) {
    record.separators = separators_.data();
    record.separatorCount = recordSeparators_;
  }
}

std::string_view CsvReader::takeScanned() {
  // The offsets count from the record's start, which this drops.
  separatorCount_ = kIndexedSeparators + 1;
  const std::string_view text = input_.bytes().substr(0, scanned_);
  input_.drop(scanned_);
  scanned_ = 0;
  return text;
}

std::string_view CsvReader::takeRest() {
  recordSeparators_ = separatorCount_;
  separatorCount_ = 0;
  const std::string_view text = input_.bytes();
  input_.drop(text.size());
  unclosedQuote_ = state_ == State::kQuoted;
  lineEnd_ = kNoLineEnd;
  scanned_ = 0;
  state_ = State::kFieldStart;
  afterCarriageReturn_ = false;
  return text;
}

bool CsvReader::endsInCarriageReturn() const {
  const std::string_view bytes = input_.bytes();
  return state_ != State::kQuoted && scanned_ + 1 == bytes.size() &&
         bytes[scanned_] == kCarriageReturn;
}

std::optional<CsvRecord> CsvReader::takeLineFeedAfterCr() {
  while (input_.bytes().empty()) {
    if (!input_.fill()) return std::nullopt;
  }
  if (input_.bytes().front() != kLineFeed) return std::nullopt;
  input_.drop(1);
  lineEnd_ = kLf;
  unclosedQuote_ = false;
  CsvRecord rest{std::string_view(), kLf, linesEnded_, true, false};
  rest.restOfLineEnd = true;
  return rest;
}

std::optional<std::string_view> CsvReader::take(bool& last) {
  const bool first = !inParts_;
  for (;;) {
    // Dropping bytes moves nothing: the views stay valid until the next
    // fill.
    if (const LineEnd end = scan(false); end.found()) {
      last = true;
      return takeThrough(end);
    }
    // A lone CR ends a record too: a writer that waits for the answer
    // before it writes more gets it now, and an LF that comes after is
    // passed on as the rest of the line end.
    if (endsInCarriageReturn() && input_.wouldWait()) {
      last = true;
      lineFeedMayFollow_ = true;
      return takeThrough(endRecord(scanned_, 1));
    }
    if (input_.bytes().size() >= bufferBytes_) {
      last = false;
      return takeScanned();
    }
    if (!input_.fill()) {
      last = true;
      // A failed read ends the input without the record it cut short.
      if (input_.stopped() || input_.error() != 0) {
        if (first) return std::nullopt;
        return takeRest();
      }
      if (const LineEnd end = scan(true); end.found()) {
        return takeThrough(end);
      }
      if (first && input_.bytes().empty()) return std::nullopt;
      return takeRest();
    }
  }
}

std::optional<CsvRecord> CsvReader::next() {
  while (inParts_ && nextPart()) {
  }
  if (lineFeedMayFollow_) {
    lineFeedMayFollow_ = false;
    if (std::optional<CsvRecord> rest = takeLineFeedAfterCr()) return rest;
  }
  const std::uint64_t line = nextRecordLine_;
  unclosedQuote_ = false;
  lineEnd_ = kNoLineEnd;
  bool last = false;
  const std::optional<std::string_view> text = take(last);
  if (!text) return std::nullopt;
  inParts_ = !last;
  std::optional<CsvRecord> record(
      std::in_place, CsvRecord{*text, lineEnd_, line, last, unclosedQuote_});
  addSeparators(*record);
  return record;
}

std::optional<CsvRecord> CsvReader::buffered() {
  if (inParts_ || lineFeedMayFollow_) return std::nullopt;
  const std::uint64_t line = nextRecordLine_;
  const LineEnd end = scan(false);
  if (!end.found()) return std::nullopt;
  unclosedQuote_ = false;
  const std::string_view text = takeThrough(end);
  std::optional<CsvRecord> record(std::in_place,
                                  CsvRecord{text, lineEnd_, line, true, false});
  addSeparators(*record);
  return record;
}

std::optional<std::string_view> CsvReader::nextPart() {
  if (!inParts_) return std::nullopt;
  bool last = false;
  const std::optional<std::string_view> part = take(last);
  if (last || !part) inParts_ = false;
  return part;
}

}  // namespace terrain
