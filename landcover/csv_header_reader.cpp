#include "landcover/csv_header_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "landcover/byte_order_mark.hpp"
#include "landcover/csv_fields.hpp"
#include "landcover/position_text.hpp"

namespace terrain {
namespace {

constexpr std::string_view kNoHeader =
    "no CSV header: the input is empty or holds only blank lines\n";
constexpr std::string_view kUtf16Input =
    "the input is UTF-16 text, as Excel's \"Unicode Text\" saves it: save it "
    "as \"CSV UTF-8\", or convert it with iconv -f UTF-16 -t UTF-8\n";
// The byte order marks of UTF-16 text, little- and big-endian.
constexpr std::string_view kUtf16ByteOrderMarks[] = {"\xff\xfe", "\xfe\xff"};

// Returns whether `text` starts with one of `starts`.
template <std::size_t kStarts>
bool startsWithAny(std::string_view text,
                   const std::string_view (&starts)[kStarts]) {
  return std::any_of(std::begin(starts), std::end(starts),
                     [text](std::string_view start) {
                       return text.substr(0, start.size()) == start;
                     });
}

// Returns the first record that is not blank, or nothing; adds a byte order
// mark and the blank records before it to `before`, writing them to `out`
// when they outgrow its buffer.
std::optional<CsvRecord> findHeader(CsvReader& reader, std::string& before,
                                    posix::OutputBuffer& out) {
  std::optional<CsvRecord> header;
  bool first = true;
  while ((header = reader.next())) {
    if (first && dropByteOrderMark(header->text)) {
      // Written back, so that a spreadsheet reads the output as UTF-8 too.
      before.append(kByteOrderMark);
    }
    first = false;
    if (!header->whole || !isBlankLine(header->text)) break;
    before.append(header->text).append(header->lineEnd);
    if (before.size() > posix::OutputBuffer::kCapacity) {
      out.append(before);
      before.clear();
    }
  }
  return header;
}

// Returns the columns the header `header` holds, split at `separator`,
// passing it on to `out` as it is read, `before` first, when it comes in
// parts.
HeaderColumns readHeaderColumns(CsvReader& reader, const CsvRecord& header,
                                char separator, const std::string& before,
                                const LookupCommandLine& command,
                                posix::OutputBuffer& out) {
  HeaderColumns columns;
  FieldCapture field;
  std::size_t index = 0;
  CsvFieldSplitter splitter(separator);
  std::vector<std::string_view> pieces;
  splitter.startRecord();
  const bool whole = header.whole;
  // A header in parts is passed on as it comes.
  if (!whole) out.append(before);
  std::optional<std::string_view> part = header.text;
  for (; part; part = whole ? std::nullopt : reader.nextPart()) {
    const std::size_t base = splitter.field();
    splitter.split(*part, pieces);
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      if (j > 0) {
        matchHeaderField(field, index, command, columns);
        field.clear();
        index = base + j;
      }
      field.add(pieces[j]);
    }
    if (!whole) out.append(*part);
  }
  matchHeaderField(field, index, command, columns);
  columns.fields = splitter.field() + 1;
  return columns;
}

}  // namespace

std::optional<CsvHeaderLine> readCsvHeader(CsvReader& reader,
                                           const LookupCommandLine& command,
                                           ConsoleStreams& console) {
  posix::OutputBuffer& out = console.out();
  CsvHeaderLine line;
  // Held until the header is known to have the columns, so that a header
  // without them leaves standard output empty.
  const std::optional<CsvRecord> header = findHeader(reader, line.before, out);
  line.separator = command.delimiter.value_or(
      header ? chooseCsvSeparator(header->text) : ',');
  reader.setSeparator(line.separator);
  if (!header) {
    // A read that failed is said by the caller, with its reason; an input
    // with no header has no columns to speak of.
    if (reader.error() == 0) console.printError(console.named(kNoHeader));
    return std::nullopt;
  }
  // Read as bytes, UTF-16 text has a NUL beside each character, and no
  // column name matches: the way to UTF-8 is more use than a missing column.
  if (startsWithAny(header->text, kUtf16ByteOrderMarks)) {
    console.printError(console.named(kUtf16Input));
    return std::nullopt;
  }
  line.columns = readHeaderColumns(reader, *header, line.separator, line.before,
                                   command, out);
  if (header->whole) {
    line.text = header->text;
    line.lineEnd = header->lineEnd;
  } else {
    line.before.clear();
    line.lineEnd = reader.lineEnd();
  }
  return line;
}

void writeCsvHeader(const CsvHeaderLine& header, posix::OutputBuffer& out) {
  const std::string_view separator(&header.separator, 1);
  out.append(header.before);
  out.append(header.text);
  if (!header.columns.code) {
    out.append(separator);
    out.append(kCodeColumn);
  }
  if (!header.columns.name) {
    out.append(separator);
    out.append(kNameColumn);
  }
  out.append(header.lineEnd);
}

}  // namespace terrain
