/*
 * Checks the names and strings around a build without running the builder: where a tile's
 * elevation file is looked for, which files count as present, and how arguments are quoted. Each
 * test loops over a table of cases.
 */
#include "tile_batch/tile_build.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

// Longitude -152.9 rounds down to w153 and, by tens, to w160; latitude 68.8125 gives n68 and n60.
const Bucket kFirstBucket(-152.9, 68.8125);

TEST(DemPathTest, JoinsWorkBaseAsAPlainPrefix) {
  struct Case {
    const char* workBase;
    const char* path;
  };
  constexpr Case kCases[] = {
      {"work/", "work/DEM-3/w160n60/w153n68/452528.arr"},
      {"work", "workDEM-3/w160n60/w153n68/452528.arr"},
      {"", "DEM-3/w160n60/w153n68/452528.arr"},
      {"/a b/", "/a b/DEM-3/w160n60/w153n68/452528.arr"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(demPath(c.workBase, kFirstBucket), c.path)
        << "work base \"" << c.workBase << "\"";
  }
}

TEST(DemExistsTest, FindsEitherTheArrayOrItsCompressedForm) {
  struct Case {
    const char* name;
    std::vector<std::string> suffixes;  // files made beside the base name
    bool exists;
  };
  const Case kCases[] = {
      {"none", {}, false},
      {"arr", {".arr"}, true},
      {"gz only", {".arr.gz"}, true},
      {"both", {".arr", ".arr.gz"}, true},
      {"other suffix", {".arr.bz2", ".hgt"}, false},
  };
  for (const Case& c : kCases) {
    // A new directory for each case keeps an earlier case's files from satisfying a later one.
    const testing_support::TempDir work;
    // Without the slash the plain prefix would run into "DEM-3" and name a path outside the
    // temporary directory.
    const std::string workBase = work.path().string() + "/";
    const std::string stem = workBase + "DEM-3/w160n60/w153n68/452528";
    for (const std::string& suffix : c.suffixes) {
      testing_support::writeFile(stem + suffix, "");
    }
    EXPECT_EQ(demExists(workBase, kFirstBucket), c.exists) << c.name;
  }
}

TEST(ShellCommandLineTest, QuotesWhatAShellWouldSplitOrExpand) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // An empty argument would vanish on splitting unless quoted. A single quote inside closes the
  // quoted string, adds an escaped quote and opens it again.
  const Case kCases[] = {
      {{"./construct", "work/", "out/", "452528"},
       "./construct work/ out/ 452528"},
      {{"a b", ""}, "'a b' ''"},
      {{"it's"}, "'it'\\''s'"},
      {{"x;rm -rf y", "$(id)", "`id`", "a*b"},
       "'x;rm -rf y' '$(id)' '`id`' 'a*b'"},
      {{"-_@%+=:,./"}, "-_@%+=:,./"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(shellCommandLine(c.args), c.line);
  }
}

}  // namespace
}  // namespace terrain
