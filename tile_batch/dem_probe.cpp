#include "tile_batch/dem_probe.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "text/shell_words.hpp"

namespace terrain {
namespace {

constexpr std::string_view kDemSuffix = ".arr";
constexpr std::string_view kCompressedSuffix = ".gz";
// Room after the prefix for the longest tail:
// "w180s90/w180s90/" + a 10-digit index + ".arr.gz".
constexpr std::size_t kTailCapacity = 64;
constexpr std::size_t kIndexDigits = 24;

// What a look at a directory's name found.
enum class Name {
  kMissing,   // no such name, or a non-directory on the way to it
  kDangling,  // a symbolic link whose target is missing
  kThere,     // anything else: a directory, a file, or a look that failed
};

// Looks at the name `path` itself, then, for a symbolic link, at where it
// leads; leaves the error number of a dangling link in `errorNumber`.
Name lookAt(const std::string& path, int& errorNumber) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // A non-directory on the way, as a missing one, leaves it to the name
    // above to say why.
    return errno == ENOENT || errno == ENOTDIR ? Name::kMissing : Name::kThere;
  }
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0 &&
      (errno == ENOENT || errno == ENOTDIR)) {
    errorNumber = errno;
    return Name::kDangling;
  }
  return Name::kThere;
}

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
  // The name itself first, not what it leads to: a symbolic link whose
  // target is gone is there, and only the rare link costs a second query.
  struct stat status {};
  if (::lstat(path_.c_str(), &status) == 0) {
    if (!S_ISLNK(status.st_mode) || ::stat(path_.c_str(), &status) == 0) {
      return Presence::kPresent;
    }
    error_ = errno;
    danglingLink_ = error_ == ENOENT || error_ == ENOTDIR;
    return Presence::kUnknown;
  }
  // Absence anywhere along the path is absence of the tile; anything else
  // (no permission, a name too long, a symlink loop, an I/O error) leaves
  // the question open, and a tile must never be skipped on a guess.
  if (errno == ENOENT || errno == ENOTDIR) return Presence::kAbsent;
  error_ = errno;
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
    const Name name = lookAt(directory_, errorNumber);
    if (name == Name::kDangling) return danglingDirectory(errorNumber);
    if (name != Name::kMissing) return Presence::kAbsent;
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
