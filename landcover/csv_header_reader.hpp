#ifndef TERRAIN_LANDCOVER_CSV_HEADER_READER_HPP_
#define TERRAIN_LANDCOVER_CSV_HEADER_READER_HPP_

#include <optional>
#include <string>
#include <string_view>

#include "console/console_streams.hpp"
#include "landcover/command_line.hpp"
#include "landcover/csv_header.hpp"
#include "landcover/csv_reader.hpp"
#include "posix/output_buffer.hpp"

namespace terrain {

// The header of a CSV input, as readCsvHeader read it.
struct CsvHeaderLine {
  // What its fields name.
  HeaderColumns columns;
  // The separator its fields, and the records after it, are split at.
  char separator = ',';
  // What is still to be written back of it: for a whole header, the byte
  // order mark and blank lines before it not yet written and the header
  // itself, a view valid until the reader's next read; for a header read in
  // parts, passed on as it came, nothing.
  std::string before;
  std::string_view text;
  std::string_view lineEnd;
};

// Returns the header of `reader`'s input (its first record not blank, a
// byte order mark dropped) and sets the reader's separator: `command`'s, or
// the one that splits the header into the most fields. A header too long
// for the buffer goes to `console`'s output as it is read. Returns nothing
// for no header or UTF-16 text (said on `console`) or a failed read.
std::optional<CsvHeaderLine> readCsvHeader(CsvReader& reader,
                                           const LookupCommandLine& command,
                                           ConsoleStreams& console);

// Writes what is left of `header` to `out`, with the names of the class
// columns it lacks added at its end.
void writeCsvHeader(const CsvHeaderLine& header, posix::OutputBuffer& out);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_HEADER_READER_HPP_
