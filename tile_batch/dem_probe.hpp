#ifndef TERRAIN_TILE_BATCH_DEM_PROBE_HPP_
#define TERRAIN_TILE_BATCH_DEM_PROBE_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "bucket/bucket.hpp"
#include "posix/file_status.hpp"

namespace terrain {

// The directory under the work base that holds the elevation files.
inline constexpr std::string_view kElevationDirectory = "DEM-3";

// What a presence probe learnt about a tile's elevation data.
enum class Presence {
  kAbsent,   // neither file exists
  kPresent,  // one of the files exists
  kUnknown,  // a file could not be checked (see DemProbe::reason)
};

// What the file status query found of one name: whether it exists, and
// when that stays open, why.
struct FileCheck {
  posix::NameLook look = posix::NameLook::kMissing;
  int error = 0;  // the query's error number, for every look but kThere
  // Reads as the existence test: true when the name is there.
  explicit operator bool() const { return look == posix::NameLook::kThere; }
};

// Tests whether the name `path` itself exists (a symbolic link is not
// followed unless it is one). Tests true when it does. Richer than a bool
// because a name that cannot be checked (no permission, an I/O error, a
// link whose target is gone) must not read as missing: `look` and `error`
// keep which.
FileCheck fileExists(const std::string& path);

// What demExists learnt of a tile's elevation data.
struct DemCheck {
  Presence presence = Presence::kAbsent;
  // Reads as the presence test: true when the tile has data to build.
  explicit operator bool() const { return presence == Presence::kPresent; }
};

class DemProbe;

// Tests the tile's ".arr" file under the probe's work base, then the same
// name with ".gz" appended. Tests true when either exists. The probe comes
// first, in place of the work base, because it keeps the path buffer and
// what it learnt of the tree from one bucket to the next; the result tells
// kUnknown apart from kAbsent, since a tile that cannot be checked must not
// be skipped. See DemProbe for what kUnknown covers.
DemCheck demExists(DemProbe& probe, const Bucket& bucket);

// Tests whether tiles' elevation files exist under one work base. The paths
// are built in one buffer kept from tile to tile, so a probe allocates
// nothing once it has started.
class DemProbe {
 public:
  // Probes under `workBase`, a plain prefix joined with no separator added.
  explicit DemProbe(std::string_view workBase);

  // Returns the path of the tile's uncompressed elevation file,
  // workBase + "DEM-3/" + base path + "/" + index + ".arr". The view is
  // valid until the next call on this probe.
  std::string_view arrayPath(const Bucket& bucket);

  // demExists(*this, bucket) is kPresent when either file exists; kAbsent
  // when each is missing or has a missing or non-directory component in its
  // path; kUnknown when the file status query fails for any other reason, or
  // when the name is a symbolic link whose target is missing (data on a volume
  // that is not mounted is not absent data), which path() and reason() then
  // name. The first bucket without either file also finds DEM-3, or the work
  // base, linked to a volume that is not there: kUnknown, naming that link; and
  // a bucket without either file whose 10-degree or 1-degree chunk
  // directory is such a link is kUnknown, naming it. Each chunk directory
  // is looked at once a run, and only when DEM-3's listing, read once,
  // holds its 10-degree chunk: a tree without data costs no query more.
  friend DemCheck demExists(DemProbe& probe, const Bucket& bucket);

  // Returns false when no file of `bucket` can exist: DEM-3, read once,
  // holds no entry for its 10-degree chunk. True otherwise, also when
  // DEM-3 cannot be read, so that a tile is never skipped on a guess.
  bool mayHoldData(const Bucket& bucket);

  // Returns the path that made demExists() kUnknown (a file's, or a dangling
  // directory link's); valid until the next call on this probe.
  std::string_view path() const {
    return directoryFailed_ ? directory_ : path_;
  }

  // Returns why demExists() was kUnknown: the system's reason, or that the
  // symbolic link's target is missing.
  std::string reason() const;

  // Returns the line that says why demExists() was kUnknown: "Cannot check
  // <path>: <reason()>", the path quoted as a shell word where it needs it.
  std::string failureLine() const;

 private:
  // Returns kPresent, kAbsent or kUnknown for the path in path_.
  // cppcheck-suppress unusedPrivateFunction ; called by the friend demExists
  Presence test();

  // Returns kUnknown, the first time both files of a bucket are missing,
  // when DEM-3 is missing because it, or the directory that is missing
  // above it, is a symbolic link whose target is missing; kAbsent
  // otherwise and every time after.
  // cppcheck-suppress unusedPrivateFunction ; called by the friend demExists
  Presence testElevationDirectory();

  // Returns kUnknown for the dangling link directory_, which path() then
  // names in place of path_, with `errorNumber` from following it.
  Presence danglingDirectory(int errorNumber);

  // Returns kUnknown when the chunk directory of the bucket whose path is in
  // path_, either level, is a symbolic link whose target is missing;
  // kAbsent otherwise.
  // cppcheck-suppress unusedPrivateFunction ; called by the friend demExists
  Presence testChunkDirectories(const Bucket& bucket);

  // Reads DEM-3's entries into tenChunks_, the first time only.
  void listElevationDirectory();

  // What is known of one 10-degree chunk directory.
  enum class Chunk : unsigned char {
    kNotListed,  // DEM-3 holds no entry of its name
    kListed,     // DEM-3 holds it, not yet looked at
    kLooked,     // looked at: no dangling link
  };

  // Returns the place of `bucket`'s 10-degree chunk in tenChunks_, and of
  // its 1-degree chunk in oneChunksLooked_.
  static std::size_t tenChunkCell(const Bucket& bucket);
  static std::size_t oneChunkCell(const Bucket& bucket);

  std::string path_;
  std::size_t prefixLength_;
  // The chunk whose base path path_ holds after the prefix, up to chunkEnd_:
  // neighbouring buckets share it, so it is made again only when it changes.
  bool chunkKnown_ = false;
  int chunkLon_ = 0;
  int chunkLat_ = 0;
  std::size_t chunkEnd_ = 0;
  // Whether testElevationDirectory() has looked.
  bool elevationChecked_ = false;
  // The directory a query is made of, kept to reuse its room, and whether
  // it is what made the last demExists() kUnknown.
  std::string directory_;
  bool directoryFailed_ = false;
  int error_ = 0;
  bool danglingLink_ = false;
  // DEM-3's 10-degree chunks, once listed, and the 1-degree chunks looked
  // at; made once, at the first listing.
  bool listed_ = false;
  std::vector<Chunk> tenChunks_;
  std::vector<bool> oneChunksLooked_;
};

}  // namespace terrain

#endif  // TERRAIN_TILE_BATCH_DEM_PROBE_HPP_
