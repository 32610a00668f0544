#include "tile_batch/dem_probe.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "posix/file_names.hpp"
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
// The whole degrees a bucket's fields span, ends included, and the chunks
// of ten of them.
constexpr int kLonDegrees = 2 * Bucket::kLonOffset + 1;
constexpr int kLatDegrees = 2 * Bucket::kLatOffset + 1;
constexpr int kChunkDegrees = 10;
constexpr int kTenLonChunks = kLonDegrees / kChunkDegrees + 1;
constexpr int kTenLatChunks = kLatDegrees / kChunkDegrees + 1;
// A 10-degree chunk's name, "w160n60", is the first part of a base path.
constexpr std::size_t kTenChunkName = 7;

// Returns `value` rounded down to a multiple of kChunkDegrees.
int chunkFloor(int value) {
  const int q = value / kChunkDegrees;
  return (value % kChunkDegrees < 0 ? q - 1 : q) * kChunkDegrees;
}

// Returns the place in the 10-degree chunk table of the chunk whose south
// west corner is (`tenLon`, `tenLat`).
std::size_t tenCell(int tenLon, int tenLat) {
  return static_cast<std::size_t>((tenLon + Bucket::kLonOffset) /
                                  kChunkDegrees) *
             kTenLatChunks +
         static_cast<std::size_t>((tenLat + Bucket::kLatOffset) /
                                  kChunkDegrees);
}

// Returns the place in the 10-degree chunk table of the chunk whose
// directory is named `name` ("w160n60"), or nothing for a name that no base
// path gives a chunk: only that name leads to its tiles.
std::optional<std::size_t> tenChunkCellOfName(const std::string& name) {
  if (name.size() != kTenChunkName) return std::nullopt;
  const char ew = name[0];
  const char ns = name[kTenChunkName - 3];
  int lonDegrees = -1;
  int latDegrees = -1;
  const char* const text = name.data();
  const std::from_chars_result lon =
      std::from_chars(text + 1, text + 4, lonDegrees);
  const std::from_chars_result lat =
      std::from_chars(text + 5, text + kTenChunkName, latDegrees);
  if (lon.ptr != text + 4 || lat.ptr != text + kTenChunkName)
    return std::nullopt;
  const int tenLon = ew == 'w' ? -lonDegrees : lonDegrees;
  const int tenLat = ns == 's' ? -latDegrees : latDegrees;
  if (tenLon < -Bucket::kLonOffset || tenLon > Bucket::kLonOffset ||
      tenLat < -Bucket::kLatOffset || tenLat > Bucket::kLatOffset ||
      chunkFloor(tenLon) != tenLon || chunkFloor(tenLat) != tenLat) {
    return std::nullopt;
  }
  // The name a base path gives the chunk, letters, signs and zeros alike.
  std::array<char, kTenChunkName + 1> canonical{};
  const int length =
      std::snprintf(canonical.data(), canonical.size(), "%c%03d%c%02d",
                    tenLon < 0 ? 'w' : 'e', std::abs(tenLon),
                    tenLat < 0 ? 's' : 'n', std::abs(tenLat));
  if (length != static_cast<int>(kTenChunkName) || name != canonical.data()) {
    return std::nullopt;
  }
  return tenCell(tenLon, tenLat);
}

}  // namespace

std::size_t DemProbe::tenChunkCell(const Bucket& bucket) {
  return tenCell(chunkFloor(bucket.lon()), chunkFloor(bucket.lat()));
}

std::size_t DemProbe::oneChunkCell(const Bucket& bucket) {
  return static_cast<std::size_t>(bucket.lon() + Bucket::kLonOffset) *
             kLatDegrees +
         static_cast<std::size_t>(bucket.lat() + Bucket::kLatOffset);
}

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

FileCheck fileExists(const std::string& path) {
  FileCheck check;
  check.look = posix::lookAtName(path.c_str(), check.error);
  return check;
}

DemCheck demExists(DemProbe& probe, const Bucket& bucket) {
  probe.directoryFailed_ = false;
  probe.arrayPath(bucket);
  const Presence array = probe.test();
  if (array != Presence::kAbsent) return {array};
  probe.path_ += kCompressedSuffix;
  const Presence compressed = probe.test();
  if (compressed != Presence::kAbsent) return {compressed};
  if (probe.testElevationDirectory() == Presence::kUnknown) {
    return {Presence::kUnknown};
  }
  return {probe.testChunkDirectories(bucket)};
}

bool DemProbe::mayHoldData(const Bucket& bucket) {
  listElevationDirectory();
  return tenChunks_[tenChunkCell(bucket)] != Chunk::kNotListed;
}

void DemProbe::listElevationDirectory() {
  if (listed_) return;
  listed_ = true;
  tenChunks_.assign(static_cast<std::size_t>(kTenLonChunks) * kTenLatChunks,
                    Chunk::kNotListed);
  oneChunksLooked_.assign(static_cast<std::size_t>(kLonDegrees) * kLatDegrees,
                          false);
  directory_.assign(path_, 0, prefixLength_ - 1);
  std::vector<std::string> names;
  const int listError = posix::directoryNames(directory_.c_str(), names);
  if (listError == ENOENT || listError == ENOTDIR) return;  // no tree
  if (listError != 0) {
    // Unreadable, though perhaps searchable: every chunk may hold data.
    tenChunks_.assign(tenChunks_.size(), Chunk::kListed);
    return;
  }
  for (const std::string& name : names) {
    if (const std::optional<std::size_t> cell = tenChunkCellOfName(name)) {
      tenChunks_[*cell] = Chunk::kListed;
    }
  }
}

Presence DemProbe::testChunkDirectories(const Bucket& bucket) {
  // A chunk linked to a volume that is not mounted makes its files read as
  // missing; looked at once a run, and only where DEM-3 names it, so the
  // buckets of a tree without data pay nothing for it.
  listElevationDirectory();
  Chunk& ten = tenChunks_[tenChunkCell(bucket)];
  if (ten == Chunk::kNotListed) return Presence::kAbsent;
  int errorNumber = 0;
  if (ten == Chunk::kListed) {
    ten = Chunk::kLooked;
    directory_.assign(path_, 0, prefixLength_ + kTenChunkName);
    if (posix::lookAtName(directory_.c_str(), errorNumber) ==
        posix::NameLook::kDangling) {
      return danglingDirectory(errorNumber);
    }
  }
  const std::size_t one = oneChunkCell(bucket);
  if (oneChunksLooked_[one]) return Presence::kAbsent;
  oneChunksLooked_[one] = true;
  directory_.assign(path_, 0, chunkEnd_ - 1);
  if (posix::lookAtName(directory_.c_str(), errorNumber) ==
      posix::NameLook::kDangling) {
    return danglingDirectory(errorNumber);
  }
  return Presence::kAbsent;
}

Presence DemProbe::test() {
  // Absence anywhere along the path is absence of the tile; anything else
  // (no permission, a name too long, a symlink loop, an I/O error, a link
  // whose target is gone) leaves the question open, and a tile must never
  // be skipped on a guess.
  const FileCheck file = fileExists(path_);
  if (file) return Presence::kPresent;
  error_ = file.error;
  switch (file.look) {
    case posix::NameLook::kMissing:
      return Presence::kAbsent;
    case posix::NameLook::kDangling:
      danglingLink_ = true;
      return Presence::kUnknown;
    case posix::NameLook::kThere:  // tested above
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
