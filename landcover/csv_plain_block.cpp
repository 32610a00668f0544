#include "landcover/csv_plain_block.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "landcover/position_text.hpp"

namespace terrain {
namespace {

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

CsvPlainBlock::CsvPlainBlock(StreamAnswers& answers, const Layout& layout)
    : answers_(answers), layout_(layout) {
  for (std::int32_t value = LandCover::kNoValue; value <= kLastCode; ++value) {
    std::string& end =
        ends_[static_cast<std::size_t>(value - LandCover::kNoValue)];
    end = layout.separator;
    end += codeText(value);
    end += layout.separator;
    end += LandCover::legendName(value);
  }
}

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
    const std::string& end =
        ends_[static_cast<std::size_t>(value - LandCover::kNoValue)];
    const std::size_t bytes =
        record.text.size() + end.size() + record.lineEnd.size();
    char* const start = out.room(bytes);
    if (start == nullptr) {
      // A record longer than the buffer, or a failed write.
      out.append(record.text);
      out.append(end);
      out.append(record.lineEnd);
      continue;
    }
    char* p = start;
    for (const std::string_view piece :
         {record.text, std::string_view(end), record.lineEnd}) {
      // The last record's line end may be none, with no bytes to copy.
      if (piece.empty()) continue;
      std::memcpy(p, piece.data(), piece.size());
      p += piece.size();
    }
    out.commit(bytes);
  }
  return !out.failed();
}

}  // namespace terrain
