#include "tile_batch/dem_probe.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "posix/file_status.hpp"
#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kDemSuffix = ".arr";
constexpr std::string_view kCompressedSuffix = ".gz";
// Room after the prefix for the longest tail:
// "w180s90/w180s90/" + a 10-digit index + ".arr.gz".
constexpr std::size_t kTailCapacity = 64;
constexpr std::size_t kIndexDigits = 24;

}  // namespace

DemProbe::DemProbe(std::string_view workBase)
    : path_(workBase), prefixLength_(0) {
  path_ += kElevationDirectory;
  path_ += '/';
  prefixLength_ = path_.size();
  path_.reserve(prefixLength_ + kTailCapacity);
  directory_.reserve(prefixLength_);
}

std::string_view DemProbe::arrayPath(const Bucket& bucket) {
  if (!chunkKnown_ || bucket.lon() != chunkLon_ || bucket.lat() != chunkLat_) {
    path_.resize(prefixLength_);
    path_ += bucket.basePath();
    path_ += '/';
    chunkEnd_ = path_.size();
    chunkKnown_ = true;
    chunkLon_ = bucket.lon();
    chunkLat_ = bucket.lat();
  }
  path_.resize(chunkEnd_);
  char digits[kIndexDigits];
  const std::to_chars_result end =
      std::to_chars(std::begin(digits), std::end(digits), bucket.index());
  path_.append(std::begin(digits), end.ptr);
  path_ += kDemSuffix;
  return path_;
}

Presence DemProbe::check(const Bucket& bucket) {
  directoryFailed_ = false;
  arrayPath(bucket);
  const Presence array = test();
  if (array != Presence::kAbsent) return array;
  path_ += kCompressedSuffix;
  const Presence compressed = test();
  if (compressed != Presence::kAbsent) return compressed;
  return testElevationDirectory();
}

Presence DemProbe::test() {
  // Absence anywhere along the path is absence of the tile; anything else
  // (no permission, a name too long, a symlink loop, an I/O error, a link
  // whose target is gone) leaves the question open, and a tile must never
  // be skipped on a guess.
  switch (posix::lookAtName(path_.c_str(), error_)) {
    case posix::NameLook::kThere:
      return Presence::kPresent;
    case posix::NameLook::kMissing:
      return Presence::kAbsent;
    case posix::NameLook::kDangling:
      danglingLink_ = true;
      return Presence::kUnknown;
    case posix::NameLook::kFailed:
      break;
  }
  danglingLink_ = false;
  return Presence::kUnknown;
}

Presence DemProbe::testElevationDirectory() {
  // Once a run: the first bucket without files tells whether the tree as a
  // whole is missing, and each bucket after it costs its two queries only.
  if (elevationChecked_) return Presence::kAbsent;
  elevationChecked_ = true;
  // Missing is absence only when the first directory up from DEM-3 that
  // is not missing is no dangling link: a volume linked in as DEM-3 or as
  // the work base and not mounted must not read as an empty tree.
  std::size_t end = prefixLength_ - 1;
  for (;;) {
    directory_.assign(path_, 0, end);
    int errorNumber = 0;
    const posix::NameLook name =
        posix::lookAtName(directory_.c_str(), errorNumber);
    if (name == posix::NameLook::kDangling)
      return danglingDirectory(errorNumber);
    // A directory there, or one that cannot be looked at, leaves the
    // bucket's missing files as they were: absent.
    if (name != posix::NameLook::kMissing) return Presence::kAbsent;
    end = directory_.rfind('/');
    // Above the top of a relative path lies the working directory.
    if (end == std::string::npos || end == 0) return Presence::kAbsent;
  }
}

Presence DemProbe::danglingDirectory(int errorNumber) {
  error_ = errorNumber;
  danglingLink_ = true;
  directoryFailed_ = true;
  return Presence::kUnknown;
}

std::string DemProbe::failureLine() const {
  return "Cannot check " + displayWord(path()) + ": " + reason();
}

std::string DemProbe::reason() const {
  if (danglingLink_) {
    return "symbolic link whose target is missing (" +
           std::string(std::strerror(error_)) + ")";
  }
  return std::strerror(error_);
}

}  // namespace terrain
