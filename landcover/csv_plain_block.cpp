#include "landcover/csv_plain_block.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "landcover/position_text.hpp"

namespace terrain {
namespace {

// The longest line end a record has: a CR LF.
constexpr std::size_t kLongestLineEnd = 2;

// Returns field `index` of `record`, whose separators the reader noted, or
// nothing when it has fewer fields.
std::optional<std::string_view> fieldOf(const CsvRecord& record,
                                        std::size_t index) {
  if (index > record.separatorCount) return std::nullopt;
  const std::size_t start = index == 0 ? 0 : record.separators[index - 1] + 1;
  const std::size_t end = index == record.separatorCount
                              ? record.text.size()
                              : record.separators[index];
  return record.text.substr(start, end - start);
}

}  // namespace

CsvPlainBlock::CsvPlainBlock(StreamAnswers& answers, const Layout& layout,
                             ExtraFields& extraFields)
    : answers_(answers),
      layout_(layout),
      extraFields_(extraFields),
      ends_(layout.separator, "") {}

bool CsvPlainBlock::add(const CsvRecord& record) {
  // A short record gets empty fields before its class; one in parts, with
  // an open quote or with more fields than were noted is the general path's.
  if (record.separators == nullptr || record.unclosedQuote ||
      record.separatorCount + 1 < layout_.headerFields) {
    return false;
  }
  const std::optional<std::string_view> longitude =
      fieldOf(record, layout_.longitudeColumn);
  const std::optional<std::string_view> latitude =
      fieldOf(record, layout_.latitudeColumn);
  if (!longitude || !latitude) return false;
  const std::optional<PlainPosition> plain =
      readPlainCoordinates(*longitude, *latitude);
  if (!plain) return false;
  extraFields_.note(record.separatorCount + 1, {*longitude, *latitude});
  if (count_ == kRecords && !flush()) return true;
  records_[count_] = {record.text, record.lineEnd};
  cells_[count_] = LandCover::cellOf(plain->longitude, plain->latitude)
                       .value_or(LandCover::Cell{});
  ++count_;
  return true;
}

bool CsvPlainBlock::flush() {
  const std::size_t count = count_;
  count_ = 0;
  answers_.loadCells(cells_.data(), values_.data(), count);
  posix::OutputBuffer& out = answers_.out();
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t value = values_[i] == LandCover::kNotLoaded
                                   ? answers_.cellAt(cells_[i])
                                   : values_[i];
    const Pending& record = records_[i];
    const std::string_view end = ends_.of(value);
    const std::string_view lineEnd = record.lineEnd;
    char* const start = end.size() <= AnswerEnds::kSlotBytes
                            ? out.room(record.text.size() +
                                       AnswerEnds::kSlotBytes + kLongestLineEnd)
                            : nullptr;
    if (start == nullptr) {
      // A record longer than the buffer, or a failed write.
      out.append(record.text);
      out.append(end);
      out.append(lineEnd);
      continue;
    }
    // The text in one copy of its own length; the end in one of the whole
    // slot, the bytes after it room the line end and the next record write
    // over.
    char* p = start;
    std::memcpy(p, record.text.data(), record.text.size());
    p += record.text.size();
    std::memcpy(p, ends_.slot(value), AnswerEnds::kSlotBytes);
    p += end.size();
    // "\n", "\r\n", "\r", or none for the input's last record.
    for (const char c : lineEnd) *p++ = c;
    out.commit(static_cast<std::size_t>(p - start));
  }
  return !out.failed();
}

}  // namespace terrain
