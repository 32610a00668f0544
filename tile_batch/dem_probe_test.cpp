#include "tile_batch/dem_probe.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;

const Bucket kFirstBucket(-152.9, 68.8125);

TEST(DemProbeTest, JoinsWorkBaseAsAPlainPrefix) {
  struct Case {
    const char* workBase;
    const char* path;
  };
  // The prefix is the work base plus "DEM-3/", so "work/" makes it 11 characters long and "" makes
  // it 6, which leaves a relative path.
  constexpr Case kCases[] = {
      {"work/", "work/DEM-3/w160n60/w153n68/452528.arr"},
      {"work", "workDEM-3/w160n60/w153n68/452528.arr"},
      {"", "DEM-3/w160n60/w153n68/452528.arr"},
      {"/a b/", "/a b/DEM-3/w160n60/w153n68/452528.arr"},
  };
  for (const Case& c : kCases) {
    DemProbe probe(c.workBase);
    EXPECT_EQ(probe.arrayPath(kFirstBucket), c.path)
        << "work base \"" << c.workBase << "\"";
  }
}

TEST(DemProbeTest, ReusedPathsMatchTheBucketsOwnTextForms) {
  // Neighbours share a chunk, the next bucket may not: the kept part of the
  // path must never outlive its chunk.
  const Bucket kBuckets[] = {
      kFirstBucket,
      Bucket(-152.4, 68.8125),
      Bucket(-151.9, 68.8125),
      Bucket(-3.0, 1.0),
      Bucket(5, 84.2),
      Bucket(10, 89.5),
      Bucket(-179.9, 89.5),
      Bucket(180, 0),
      Bucket(-0.5, -0.5),
      Bucket(0, -22.0625),
      kFirstBucket,
  };
  // One probe serves the whole list, so each path is built over what the last bucket left behind;
  // the first bucket returns at the end, after its chunk has been replaced.
  DemProbe probe("w/");
  for (const Bucket& b : kBuckets) {
    EXPECT_EQ(probe.arrayPath(b),
              "w/DEM-3/" + b.basePath() + "/" + b.indexString() + ".arr")
        << b.indexString();
  }
}

TEST(DemProbeTest, FindsEitherTheArrayOrItsCompressedForm) {
  struct Case {
    const char* name;
    std::vector<std::string> suffixes;  // files made beside the base name
    Presence presence;
  };
  const Case kCases[] = {
      {"none", {}, Presence::kAbsent},
      {"arr", {".arr"}, Presence::kPresent},
      {"gz only", {".arr.gz"}, Presence::kPresent},
      {"both", {".arr", ".arr.gz"}, Presence::kPresent},
      {"other suffix", {".arr.bz2", ".hgt"}, Presence::kAbsent},
  };
  for (const Case& c : kCases) {
    const testing_support::TempDir work;
    const std::string workBase = work.path().string() + "/";
    const std::string stem = workBase + "DEM-3/w160n60/w153n68/452528";
    for (const std::string& suffix : c.suffixes) {
      testing_support::writeFile(stem + suffix, "");
    }
    DemProbe probe(workBase);
    EXPECT_EQ(demExists(probe, kFirstBucket).presence, c.presence) << c.name;
  }
}

// The elevation files of the first bucket, under the work base.
constexpr const char* kArray = "DEM-3/w160n60/w153n68/452528.arr";
constexpr const char* kCompressed = "DEM-3/w160n60/w153n68/452528.arr.gz";

TEST(DemProbeTest, OnlyAbsenceCountsAsNoData) {
  // Each row makes the work tree under `work/` and says how the probe of the
  // first bucket must end.
  struct Case {
    const char* name;
    void (*make)(const fs::path& work);
    Presence presence;
    int error;
    const char* path;  // the path named for kUnknown, after the work base
  };

  const Case kCases[] = {
      {"no DEM-3 directory", [](const fs::path&) {}, Presence::kAbsent, 0, ""},
      {"a file where a directory should be",
       [](const fs::path& work) {
         testing_support::writeFile(work / "DEM-3/w160n60", "");
       },
       Presence::kAbsent, 0, ""},
      {"a symlink loop in the path",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3");
         fs::create_directory_symlink("w160n60", work / "DEM-3/w160n60");
       },
       Presence::kUnknown, ELOOP, kArray},
      // Elevation data on a volume that is not mounted is not absent.
      {"a dangling link as the .arr",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3/w160n60/w153n68");
         fs::create_symlink("/nonexistent/volume/452528.arr", work / kArray);
       },
       Presence::kUnknown, ENOENT, kArray},
      {"a dangling link as the .arr.gz",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3/w160n60/w153n68");
         fs::create_symlink("/nonexistent/volume/452528.arr.gz",
                            work / kCompressed);
       },
       Presence::kUnknown, ENOENT, kCompressed},
      // ... nor is a tree whose top is such a link.
      {"a dangling link as DEM-3",
       [](const fs::path& work) {
         fs::create_directory_symlink("/nonexistent/volume/DEM-3",
                                      work / "DEM-3");
       },
       Presence::kUnknown, ENOENT, "DEM-3"},
      {"DEM-3 a link through a file",
       [](const fs::path& work) {
         testing_support::writeFile(work / "volume", "");
         fs::create_directory_symlink("volume/DEM-3", work / "DEM-3");
       },
       Presence::kUnknown, ENOTDIR, "DEM-3"},
      {"a one-degree directory linked to one that is there",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3/w160n60");
         testing_support::writeFile(work / "volume/452528.arr", "");
         fs::create_directory_symlink("../../volume",
                                      work / "DEM-3/w160n60/w153n68");
       },
       Presence::kPresent, 0, ""},
      // ... nor is a chunk of it, either level, linked to one.
      {"a dangling link as the 10-degree chunk",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3");
         fs::create_directory_symlink("/nonexistent/volume/w160n60",
                                      work / "DEM-3/w160n60");
       },
       Presence::kUnknown, ENOENT, "DEM-3/w160n60"},
      {"a dangling link as the 1-degree chunk",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3/w160n60");
         fs::create_directory_symlink("/nonexistent/volume/w153n68",
                                      work / "DEM-3/w160n60/w153n68");
       },
       Presence::kUnknown, ENOENT, "DEM-3/w160n60/w153n68"},
      // A name no base path gives is no chunk: nothing is looked for there.
      {"a dangling link under another name",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3");
         fs::create_directory_symlink("/nonexistent/volume",
                                      work / "DEM-3/W160N60");
       },
       Presence::kAbsent, 0, ""},
      {"a link to an existing file",
       [](const fs::path& work) {
         fs::create_directories(work / "DEM-3/w160n60/w153n68");
         testing_support::writeFile(work / "elsewhere.arr", "");
         fs::create_symlink("../../../elsewhere.arr", work / kArray);
       },
       Presence::kPresent, 0, ""},
  };
  for (const Case& c : kCases) {
    const testing_support::TempDir work;
    c.make(work.path());
    const std::string workBase = work.path().string() + "/";
    DemProbe probe(workBase);
    EXPECT_EQ(demExists(probe, kFirstBucket).presence, c.presence) << c.name;
    if (c.presence == Presence::kUnknown) {
      // The reason names the query's error.
      EXPECT_NE(probe.reason().find(std::strerror(c.error)), std::string::npos)
          << c.name << ": " << probe.reason();
      EXPECT_EQ(probe.path(), workBase + c.path) << c.name;
    }
    // Whatever the verdict named, the probe's paths are whole afterwards.
    EXPECT_EQ(probe.arrayPath(kFirstBucket), workBase + kArray) << c.name;
  }
}

TEST(DemProbeTest, OnlyTheChunksDem3HoldsMayHoldData) {
  const testing_support::TempDir work;
  const std::string workBase = work.path().string() + "/";
  // Names as base paths give them, and near misses of them.
  for (const char* name : {"w160n60", "e000n80", "w10n60", "w160n6", "W180N80",
                           "e005n80", "w000n80", "w160n60x"}) {
    fs::create_directories(work.path() / "DEM-3" / name);
  }
  DemProbe probe(workBase);
  struct Case {
    Bucket bucket;
    bool mayHold;
  };
  const Case kCases[] = {
      {kFirstBucket, true},           // w160n60
      {Bucket(5, 84.2), true},        // e000n80
      {Bucket(-7, 88.5), false},      // w010n80
      {Bucket(-179.9, 88.5), false},  // w180n80
      {Bucket(0, 0), false},          // e000n00
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(probe.mayHoldData(c.bucket), c.mayHold) << c.bucket.index();
  }
  // Without DEM-3, nothing may.
  DemProbe none(workBase + "missing/");
  EXPECT_FALSE(none.mayHoldData(kFirstBucket));
}

}  // namespace
}  // namespace terrain
