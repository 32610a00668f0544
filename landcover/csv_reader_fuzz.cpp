// Fuzz target of the CSV reader and its field splitter: any bytes, fed
// through a pipe in chunks of any sizes (as a co-process writes them) to a
// reader of a small buffer, with the fields of each record split part by
// part as they come, give the same records and fields as the same bytes
// read in one piece and split whole; the records give back every byte of
// the input, count its lines, and end only where the splitter stands
// outside quotes, and the separators the reader notes split each record as
// the splitter does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landcover/csv_fields.hpp"
#include "landcover/csv_reader.hpp"
#include "posix/pipe.hpp"
#include "posix/write_all.hpp"
#include "tests/support/fuzz_property.hpp"

namespace terrain {
namespace {

using testing_support::fuzzExpect;

// The input's head, before the CSV bytes: the separator, the reader's
// buffer and the count of chunk sizes, then the chunk sizes.
constexpr std::size_t kHeadBytes = 3;
constexpr std::size_t kLargestExtraBuffer = 61;
constexpr std::size_t kMostChunkSizes = 8;
constexpr std::size_t kLargestChunk = 64;
// Far below a pipe's capacity (64 KiB on Linux), so that feeding the pipe
// never waits on the reader, which runs on the same thread.
constexpr std::size_t kMostCsvBytes = std::size_t{16} * 1024;

// One record as the CSV form reads it, its parts joined.
struct ReadRecord {
  std::string text;
  std::string lineEnd;
  std::uint64_t line = 0;
  bool unclosedQuote = false;
  // Whether the splitter ended the record inside quotes.
  bool splitterInQuotes = false;
  // The values of its fields (csvFieldValue).
  std::vector<std::string> fields;

  bool operator==(const ReadRecord& other) const {
    return text == other.text && lineEnd == other.lineEnd &&
           line == other.line && unclosedQuote == other.unclosedQuote &&
           splitterInQuotes == other.splitterInQuotes && fields == other.fields;
  }
};

// How the bytes reach the reader: the sizes of the chunks written to the
// pipe, over and over (all at once when there are none), and the reader's
// buffer.
struct Delivery {
  std::vector<std::size_t> chunkSizes;
  std::size_t bufferBytes = 0;
};

// Checks that the separators the reader noted in `record`, when it noted
// them, split it into the fields the splitter finds in it whole.
void checkNotedSeparators(const CsvRecord& record, char separator) {
  if (record.separators == nullptr) return;
  std::vector<std::string_view> fields;
  splitCsvFields(record.text, separator, fields);
  fuzzExpect(fields.size() == record.separatorCount + 1,
             "the reader notes a separator between each two fields");
  std::size_t start = 0;
  for (std::size_t i = 0; i <= record.separatorCount; ++i) {
    const std::size_t end =
        i < record.separatorCount ? record.separators[i] : record.text.size();
    fuzzExpect(i < fields.size() &&
                   record.text.substr(start, end - start) == fields[i],
               "the noted separators split the record as the splitter does");
    start = end + 1;
  }
}

// Returns the records of `bytes` as the CSV form reads them: delivered
// through a pipe to a CsvReader as `delivery` says, its fields split at
// `separator` part by part as they come. The one use of the reader and
// splitter in this target, so that a change of their interface changes it
// alone.
std::vector<ReadRecord> readCsv(std::string_view bytes,
                                const Delivery& delivery, char separator) {
  const std::vector<std::size_t>& chunkSizes = delivery.chunkSizes;
  posix::Pipe pipe;
  fuzzExpect(posix::makePipe(pipe) == 0, "a pipe can be made");
  std::size_t sent = 0;
  std::size_t chunk = 0;
  // Before each read of the reader, the next chunk, or the end of the input.
  const auto feed = [&] {
    if (sent == bytes.size()) {
      pipe.writeEnd.close();
      return true;
    }
    const std::size_t size = chunkSizes.empty()
                                 ? bytes.size()
                                 : chunkSizes[chunk++ % chunkSizes.size()];
    const std::string_view next = bytes.substr(sent, size);
    fuzzExpect(posix::writeAll(pipe.writeEnd.get(), next) == 0,
               "the pipe takes the chunk");
    sent += next.size();
    return true;
  };
  CsvReader reader(pipe.readEnd.get(), delivery.bufferBytes, feed);
  reader.setSeparator(separator);
  CsvFieldSplitter splitter(separator);
  std::vector<ReadRecord> records;
  std::vector<std::string_view> pieces;
  while (const std::optional<CsvRecord> record = reader.next()) {
    // A CR that ended its record before the next byte had come leaves the
    // LF of its CR LF to come apart: the record's line end, in one piece.
    if (record->restOfLineEnd) {
      fuzzExpect(!records.empty() && records.back().lineEnd == "\r",
                 "the rest of a line end follows a record ended at its CR");
      records.back().lineEnd += record->lineEnd;
      continue;
    }
    checkNotedSeparators(*record, separator);
    ReadRecord read;
    read.line = record->line;
    std::vector<std::string> raw;
    splitter.startRecord();
    const auto splitPart = [&](std::string_view part) {
      read.text.append(part);
      const std::size_t first = splitter.field();
      splitter.split(part, pieces);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (raw.size() <= first + i) raw.resize(first + i + 1);
        raw[first + i].append(pieces[i]);
      }
    };
    splitPart(record->text);
    if (record->whole) {
      read.lineEnd = std::string(record->lineEnd);
      read.unclosedQuote = record->unclosedQuote;
    } else {
      while (const std::optional<std::string_view> part = reader.nextPart()) {
        splitPart(*part);
      }
      read.lineEnd = std::string(reader.lineEnd());
      read.unclosedQuote = reader.unclosedQuote();
    }
    read.splitterInQuotes = splitter.inQuotes();
    for (const std::string& field : raw) {
      read.fields.push_back(csvFieldValue(field));
    }
    records.push_back(std::move(read));
  }
  fuzzExpect(reader.error() == 0, "reading the pipe fails nowhere");
  return records;
}

// Returns the values of the fields of `record` split whole.
std::vector<std::string> wholeFields(std::string_view record, char separator) {
  std::vector<std::string_view> fields;
  splitCsvFields(record, separator, fields);
  std::vector<std::string> values(fields.size());
  std::transform(fields.begin(), fields.end(), values.begin(), csvFieldValue);
  return values;
}

// Returns the number of line ends in `text`: LFs, CR LFs and lone CRs.
std::uint64_t lineEnds(std::string_view text) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' ||
        (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

// Checks the records of `bytes` read in one piece against the bytes and
// the splitter's whole splitting.
void checkWhole(std::string_view bytes, const std::vector<ReadRecord>& records,
                char separator) {
  std::string joined;
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ReadRecord& record = records[i];
    fuzzExpect(record.line == line,
               "a record's line counts every line end before it");
    fuzzExpect(record.fields == wholeFields(record.text, separator),
               "a record's fields split part by part are those split whole");
    fuzzExpect(record.unclosedQuote == record.splitterInQuotes,
               "the reader and the splitter agree on an unclosed quote");
    const bool last = i + 1 == records.size();
    fuzzExpect(last || !record.lineEnd.empty(),
               "only the last record lacks a line end");
    fuzzExpect(!record.unclosedQuote || (last && record.lineEnd.empty()),
               "only the input's end is inside quotes");
    joined += record.text;
    joined += record.lineEnd;
    line += lineEnds(record.text + record.lineEnd);
  }
  fuzzExpect(joined == bytes, "the records hold every byte of the input");
}

}  // namespace
}  // namespace terrain

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using terrain::CsvReader;
  using terrain::kCsvSeparators;
  using terrain::testing_support::fuzzExpect;
  std::string_view input = terrain::testing_support::fuzzBytes(data, size);
  if (input.size() < terrain::kHeadBytes) return 0;
  const auto head = [&input](std::size_t i) {
    return static_cast<unsigned char>(input[i]);
  };
  const char separator = kCsvSeparators[head(0) % kCsvSeparators.size()];
  terrain::Delivery inChunks;
  inChunks.bufferBytes =
      CsvReader::kMinimumBufferBytes + head(1) % terrain::kLargestExtraBuffer;
  const std::size_t sizes =
      std::min<std::size_t>(head(2) % (terrain::kMostChunkSizes + 1),
                            input.size() - terrain::kHeadBytes);
  for (std::size_t i = 0; i < sizes; ++i) {
    inChunks.chunkSizes.push_back(1 + head(terrain::kHeadBytes + i) %
                                          terrain::kLargestChunk);
  }
  input.remove_prefix(terrain::kHeadBytes + sizes);
  if (input.size() > terrain::kMostCsvBytes) return 0;

  terrain::Delivery inOnePiece;
  inOnePiece.bufferBytes = input.size() + CsvReader::kMinimumBufferBytes;
  const auto whole = terrain::readCsv(input, inOnePiece, separator);
  terrain::checkWhole(input, whole, separator);
  if (!whole.empty()) {
    const char chosen = terrain::chooseCsvSeparator(whole.front().text);
    fuzzExpect(kCsvSeparators.find(chosen) != std::string_view::npos,
               "the separator chosen from a header is one of the separators");
  }
  const auto chunked = terrain::readCsv(input, inChunks, separator);
  fuzzExpect(chunked == whole,
             "read in chunks through a small buffer, the records and fields "
             "are those read in one piece");
  return 0;
}
