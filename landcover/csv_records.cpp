#include "landcover/csv_records.hpp"

#include <optional>

#include "landcover/csv_columns.hpp"
#include "landcover/csv_header_reader.hpp"
#include "landcover/csv_plain_block.hpp"
#include "landcover/csv_reader.hpp"
#include "landcover/csv_record_answers.hpp"

namespace terrain {
namespace {

// Returns the next record: one the buffer holds, or else, the records of
// `block` written first, the next one read, which may wait. Returns nothing
// at the end of the input or when they could not be written.
std::optional<CsvRecord> nextRecord(CsvReader& reader,
                                    std::optional<CsvPlainBlock>& block) {
  if (std::optional<CsvRecord> record = reader.buffered()) return record;
  // The next read may wait, or move the bytes the block's records are.
  if (block && !block->flush()) return std::nullopt;
  return reader.next();
}

// Answers the records after the header, chosen columns `columns` split at
// `separator`, to the end of `reader`'s input or of the output. Returns
// whether every record was answered or had no position; sets `readError`
// as lookUpCsvRecords does.
bool answerRecords(StreamAnswers& answers, CsvReader& reader,
                   const CsvColumns& columns, char separator, int& readError) {
  posix::OutputBuffer& out = answers.out();
  const std::string_view separatorText(&separator, 1);
  // Records written plainly (nearly all) are answered a block at a time:
  // those already read, whose cells' loads then overlap.
  ExtraFields extraFields(columns, separator);
  std::optional<CsvPlainBlock> block;
  if (!columns.wkt && !columns.inPlace()) {
    block.emplace(answers,
                  CsvPlainBlock::Layout{columns.longitude, columns.latitude,
                                        columns.headerFields, separatorText},
                  extraFields);
  }
  CsvRecordAnswers general(answers, columns, separator, extraFields);
  while (const std::optional<CsvRecord> record = nextRecord(reader, block)) {
    if (block && !record->restOfLineEnd && block->add(*record)) {
      if (out.failed()) break;
      continue;
    }
    // What follows is written after the records before it.
    if (block && !block->flush()) break;
    // The LF of the CR LF that ended the record before, which is answered.
    if (record->restOfLineEnd) {
      out.append(record->lineEnd);
      continue;
    }
    general.answerRecord(*record, reader);
    if (out.failed()) break;
  }
  readError = reader.error();
  if (readError != 0) return false;
  general.sayMissing();
  extraFields.say(answers.console(), CsvRecordAnswers::kRecordUnit);
  return answers.finish(CsvRecordAnswers::kRecordUnit);
}

}  // namespace

bool lookUpCsvRecords(StreamAnswers& answers, const LookupCommandLine& command,
                      int fd, int& readError) {
  CsvReader reader(fd, posix::StreamBuffer::kDefaultCapacity,
                   [&answers] { return answers.beforeWait(); });
  ConsoleStreams& console = answers.console();
  const std::optional<CsvHeaderLine> header =
      readCsvHeader(reader, command, console);
  if (!header) {
    readError = reader.error();
    return false;
  }
  const CsvColumnChoice choice =
      chooseCsvColumns(header->columns, command, header->separator);
  if (!choice.columns) {
    for (const std::string& line : choice.refusal) {
      console.printError(console.named(line));
    }
    readError = reader.error();
    return false;
  }
  writeCsvHeader(*header, console.out());
  return answerRecords(answers, reader, *choice.columns, header->separator,
                       readError);
}

}  // namespace terrain
