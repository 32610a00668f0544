/*
 * Turns a job log into a map from tile index to the state of that tile's last build. readJobLog()
 * loads the file into one string and passes it to lastBuilds(), which cuts it into lines, splits
 * them at tabs and reads three of the fields. Those pieces are views into the string, while the
 * map holds only numbers and states and so outlives it. A line that does not parse is skipped
 * silently; only file errors reach the caller.
 */
#include "tile_batch/job_log.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "posix/read_only_file.hpp"

namespace terrain {
namespace {

// The job log's fields, counted from 0.
constexpr std::size_t kExitField = 6;
constexpr std::size_t kSignalField = 7;
constexpr std::size_t kCommandField = 8;

constexpr std::string_view kTileWord = "--tile";

// Keeps empty fields, so positions stay fixed: n tabs give n + 1 views, and an empty line gives
// one empty view.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
       tab = line.find('\t', start)) {
    out.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  out.push_back(line.substr(start));
  return out;
}

// Returns the decimal number at the start of `text`, or -1 for none.
long leadingNumber(std::string_view text) {
  long value = -1;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end != text.data() ? value : -1;
}

// Returns the tile the command names after "--tile", or -1.
long commandTile(std::string_view command) {
  for (std::size_t at = command.find(kTileWord); at != std::string_view::npos;
       at = command.find(kTileWord, at + 1)) {
    // The character after the word must be a space or "=", so "--tiles 452528" is passed over and
    // the search goes on.
    const std::string_view rest = command.substr(at + kTileWord.size());
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '=')) continue;
    const long tile = leadingNumber(rest.substr(1));
    if (tile >= 0) return tile;
  }
  return -1;
}

}  // namespace

std::map<long, TileState> lastBuilds(std::string_view text) {
  std::map<long, TileState> builds;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the last line would be read forever.
    text = end == std::string_view::npos ? std::string_view()
                                         : text.substr(end + 1);
    const std::vector<std::string_view> field = fields(line);
    if (field.size() <= kCommandField) continue;
    const long tile = commandTile(field[kCommandField]);
    const long exitStatus = leadingNumber(field[kExitField]);
    const long signal = leadingNumber(field[kSignalField]);
    // The header's fields are words, no numbers.
    if (tile < 0 || exitStatus < 0 || signal < 0) continue;
    // The signal is tested first because a killed job may show exit status 0: 0 with signal 15 is
    // kInterrupted, not kBuilt.
    builds[tile] = signal != 0       ? TileState::kInterrupted
                   : exitStatus == 0 ? TileState::kBuilt
                                     : TileState::kFailed;
  }
  return builds;
}

std::string readJobLog(const std::string& path,
                       std::map<long, TileState>& builds) {
  posix::ReadOnlyFile file;
  int error = file.open(path);
  if (error == posix::ReadOnlyFile::kNotARegularFile) {
    return "not a regular file";
  }
  std::int64_t size = 0;
  if (error == 0) error = file.size(size);
  std::string text(static_cast<std::size_t>(error == 0 ? size : 0), '\0');
  std::size_t done = 0;
  while (error == 0 && done < text.size()) {
    std::size_t count = 0;
    error = file.readAt(done, text.data() + done, text.size() - done, count);
    // A log cut short meanwhile is read as far as it goes.
    if (count == 0) break;
    done += count;
  }
  if (error != 0) return std::strerror(error);
  text.resize(done);
  // Assigned only after every read succeeded, so a failure leaves the caller's map as it was.
  builds = lastBuilds(text);
  return "";
}

}  // namespace terrain
