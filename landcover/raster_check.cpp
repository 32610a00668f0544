#include "landcover/raster_check.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "landcover/file_kind.hpp"
#include "landcover/stream_answers.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kCannotOpen = "cannot open the raster %s: %s\n";
constexpr std::string_view kWrongSize =
    "%s is %s bytes, not the 933,120,000 of a 43200 \xc3\x97 21600 raster: "
    "make the raster as man landcover_lookup shows in its EXAMPLES\n";
constexpr std::string_view kWrongSizeWarning =
    "warning: %s is %s bytes, not the 933,120,000 of a 43200 \xc3\x97 21600 "
    "raster\n";
constexpr std::string_view kWrongKind = "%s\n";

// Returns up to kFileKindHeadBytes from the start of `file`, none when it
// cannot be read.
std::string headOf(const posix::ReadOnlyFile& file) {
  std::string head(kFileKindHeadBytes, '\0');
  std::size_t count = 0;
  // A failed read counts as zero bytes, so the resize leaves an empty string, not NUL filler.
  if (file.readAt(0, head.data(), head.size(), count) != 0) count = 0;
  head.resize(count);
  return head;
}

}  // namespace

std::optional<posix::ReadOnlyFile> openWholeRaster(
    const std::string& path, LookupCommandLine::Action form,
    ConsoleStreams& console) {
  const std::string shown = displayWord(path);
  posix::ReadOnlyFile file;
  if (const int error = file.open(path); error != 0) {
    console.printError(
        console.named(fill(kCannotOpen, {shown, openFailureReason(error)})));
    return std::nullopt;
  }
  // Its length as opening found it, a moment ago.
  const std::int64_t bytes = file.openedBytes();
  if (bytes == LandCover::kFileBytes) return file;
  // Read as the grid, such a file would give wrong answers, or fail only
  // at the first position beyond its end: it is refused before any input
  // is read.
  if (const std::optional<std::string> kind =
          describeWrongFile(path, headOf(file), form)) {
    console.printError(console.named(fill(kWrongKind, {*kind})));
  } else {
    console.printError(
        console.named(fill(kWrongSize, {shown, codeText(bytes)})));
  }
  return std::nullopt;
}

void warnOfWrongRaster(const LandCover& landCover, const std::string& path,
                       ConsoleStreams& console) {
  // The length found at opening, a moment ago: a second look would cost a
  // system call at every one-position lookup.
  const std::int64_t bytes = landCover.openedBytes();
  if (bytes < 0 || bytes == LandCover::kFileBytes) return;
  console.printError(console.named(
      fill(kWrongSizeWarning, {displayWord(path), codeText(bytes)})));
  if (const std::optional<std::string> kind =
          describeWrongFile(path, landCover.firstBytes(kFileKindHeadBytes),
                            LookupCommandLine::Action::kOnePosition)) {
    console.printError(console.named(fill(kWrongKind, {*kind})));
  }
}

}  // namespace terrain
