#include "posix/stream_line_reader.hpp"

#include <algorithm>
#include <utility>

namespace terrain::posix {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
// A line of the limit's length still fits the buffer with its CR and LF.
constexpr std::size_t kLineEndBytes = 2;

}  // namespace

StreamLineReader::StreamLineReader(int fd, Sizes sizes,
                                   std::function<bool()> beforeWait)
    : maxLineBytes_(sizes.maxLineBytes),
      input_(fd,
             std::max(sizes.bufferBytes, sizes.maxLineBytes + kLineEndBytes),
             std::move(beforeWait)) {}

std::optional<StreamLineReader::Line> StreamLineReader::buffered() {
  for (;;) {
    // Dropping bytes moves nothing: the views stay valid until the next
    // fill.
    const std::string_view bytes = input_.bytes();
    const std::size_t lineFeed = bytes.find(kLineFeed, scanned_);
    if (lineFeed != std::string_view::npos) {
      input_.drop(lineFeed + 1);
      scanned_ = 0;
      if (skipping_) {
        skipping_ = false;
        continue;
      }
      return takeLine(bytes.substr(0, lineFeed));
    }
    scanned_ = bytes.size();
    if (skipping_) {
      input_.drop(bytes.size());
      scanned_ = 0;
    } else if (scanned_ > maxLineBytes_ + 1) {
      // Too long even if its last byte is the CR of its line end.
      skipping_ = true;
      input_.drop(bytes.size());
      scanned_ = 0;
      return Line{bytes, ++lineNumber_, true};
    }
    return std::nullopt;
  }
}

std::optional<StreamLineReader::Line> StreamLineReader::next() {
  for (;;) {
    if (std::optional<Line> line = buffered()) return line;
    if (!input_.fill()) {
      // A failed read ends the input without the line it cut short; the
      // last line needs no LF, and a line being skipped ends here too.
      const std::string_view last = input_.bytes();
      if (input_.stopped() || input_.error() != 0 || skipping_ ||
          last.empty()) {
        return std::nullopt;
      }
      input_.drop(last.size());
      scanned_ = 0;
      return takeLine(last);
    }
  }
}

StreamLineReader::Line StreamLineReader::takeLine(std::string_view text) {
  if (!text.empty() && text.back() == kCarriageReturn) text.remove_suffix(1);
  return Line{text, ++lineNumber_, text.size() > maxLineBytes_};
}

}  // namespace terrain::posix
