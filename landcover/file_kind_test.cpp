/*
 * Checks how a file's kind follows from its first bytes, how a VRT's source path is worked out,
 * and how an ENVI header leads to the raster beside it. The first two tests run tables of literal
 * heads through fileKind and vrtSource, which touch no disk. The third needs a real directory,
 * because describeWrongFile tries to open candidate files, and its steps depend on their order.
 */
#include "landcover/file_kind.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace terrain {
namespace {

using namespace std::string_literals;

TEST(FileKindTest, TellsEachKindByItsFirstBytes) {
  struct Case {
    const char* name;
    // A std::string with the s suffix, so that heads keep their NUL bytes: read as a C string,
    // "II*\0" would end after three bytes and no longer match the four-byte TIFF start.
    std::string head;
    FileKind kind;
  };
  // The near misses each fail on one byte or mark: "ENVIRONMENT" has an R where a blank must
  // follow ENVI, "<VRTDatasets>" has an s where the name must end, and the unclosed comment has no
  // "-->" to skip past.
  const Case kCases[] = {
      {"TIFF, little-endian", "II*\0\x08\0\0\0"s, FileKind::kTiff},
      {"TIFF, big-endian", "MM\0*\0\0\0\x08"s, FileKind::kTiff},
      {"BigTIFF, little-endian", "II+\0\x08\0\0\0"s, FileKind::kBigTiff},
      {"BigTIFF, big-endian", "MM\0+\0\x08\0\0"s, FileKind::kBigTiff},
      {"TIFF's order mark alone", "II\0\0"s, FileKind::kOther},
      {"gzip", "\x1f\x8b\x08\0"s, FileKind::kGzip},
      {"zip", "PK\x03\x04\x14\0"s, FileKind::kZip},
      {"empty zip", "PK\x05\x06"s, FileKind::kZip},
      {"ENVI header", "ENVI\ndescription = {\n", FileKind::kEnviHeader},
      {"ENVI header, CR LF", "ENVI\r\nsamples = 43200\r\n",
       FileKind::kEnviHeader},
      {"a word that starts so", "ENVIRONMENT\n", FileKind::kOther},
      {"VRT", "<VRTDataset rasterXSize=\"43200\">", FileKind::kVrt},
      {"VRT after a declaration, a comment and a BOM",
       "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- <Other> -->\n <VRTDataset>",
       FileKind::kVrt},
      {"another XML root", "<?xml version=\"1.0\"?><VRTDatasets>",
       FileKind::kOther},
      {"an unclosed comment", "<!-- <VRTDataset>", FileKind::kOther},
      {"raw cells", "\x10\x10\0\x18"s, FileKind::kOther},
      {"nothing", "", FileKind::kOther},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(fileKind(c.head), c.kind) << c.name;
  }
}

TEST(FileKindTest, VrtSourceIsTheFirstSourceFilenameWhereTheVrtPlacesIt) {
  struct Case {
    const char* name;
    std::string vrt;
    const char* path;
    std::optional<std::string> source;
  };
  const std::string kSource = "<SourceFilename relativeToVRT=\"1\">";
  // In the entities row, &amp; gives "&", &#32; a space and &#x63; (99) the letter c. Blanks are
  // trimmed only at the ends, so the decoded inner space stays: "a&b c.bin".
  const Case kCases[] = {
      {"relative, beside the VRT", kSource + "world.bin</SourceFilename>",
       "data/world.vrt", "data/world.bin"},
      {"relative, a bare VRT name", kSource + "world.bin</SourceFilename>",
       "world.vrt", "world.bin"},
      {"relative but absolute", kSource + "/srv/w.bin</SourceFilename>",
       "data/world.vrt", "/srv/w.bin"},
      {"not relative",
       "<SourceFilename relativeToVRT='0'>../w.bin</SourceFilename>",
       "data/world.vrt", "../w.bin"},
      {"no attribute", "<SourceFilename>w.bin</SourceFilename>", "d/x.vrt",
       "w.bin"},
      {"entities and blanks decoded",
       kSource + "\n  a&amp;b&#32;&#x63;.bin </SourceFilename>", "x.vrt",
       "a&b c.bin"},
      {"the first of two",
       "<SourceFilename>a.bin</SourceFilename>"
       "<SourceFilename>b.bin</SourceFilename>",
       "x.vrt", "a.bin"},
      {"one in a comment is none",
       "<!-- <SourceFilename>old.bin</SourceFilename> -->"
       "<SourceFilename>new.bin</SourceFilename>",
       "x.vrt", "new.bin"},
      {"a longer element name is another",
       "<SourceFilenames>no</SourceFilenames>", "x.vrt", std::nullopt},
      {"cut off by the end of the head", kSource + "world.b", "x.vrt",
       std::nullopt},
      {"empty", kSource + "  </SourceFilename>", "x.vrt", std::nullopt},
  };
  for (const Case& c : kCases) {
    // The root's start tag makes the scan step over another element first. It needs no closing
    // tag, since vrtSource searches for tags and does not parse the whole document.
    EXPECT_EQ(vrtSource("<VRTDataset>" + c.vrt, c.path), c.source) << c.name;
  }
}

TEST(FileKindTest, AnEnviHeaderNamesTheRawRasterBesideIt) {
  const testing_support::TempDir dir;
  const std::string base = dir.path().string() + "/";
  // Only "ENVI" and the line end after it decide the kind; the samples line is not read. The
  // header itself need not exist on disk, as its bytes are passed in.
  const std::string head = "ENVI\nsamples = 43217\n";
  // No data file yet; then the bare name beats an extension, and a
  // directory of that name is no raster.
  EXPECT_EQ(describeWrongFile(base + "world.hdr", head),
            base +
                "world.hdr is an ENVI header, the description of a raster: "
                "give the raw raster beside it, of its name without .hdr, "
                "instead");
  testing_support::writeFile(base + "world.img", "cells");
  // For world/x to exist, world must be a directory. The bare name is tried first and must be
  // passed over; world.bin is absent, so world.img is the one named.
  testing_support::writeFile(base + "world/x", "");
  EXPECT_EQ(describeWrongFile(base + "world.hdr", head),
            base + "world.hdr is an ENVI header, which describes the raster " +
                base + "world.img: give that file instead");
}

}  // namespace
}  // namespace terrain
