/*
 * Checks how a file given in place of the raw raster is recognised from its first bytes and what
 * the user is then told. The tests of fileKind and vrtSource run tables of literal heads and touch
 * no disk. The test of describeWrongFile needs a temporary directory, because its answer for an
 * ENVI header depends on which files lie beside the header. The tests share no state, so they can
 * run in any order.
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

constexpr LookupCommandLine::Action kBatch = LookupCommandLine::Action::kBatch;

TEST(FileKindTest, TellsEachKindByItsFirstBytes) {
  struct Case {
    const char* name;
    // A std::string, since heads may hold NUL bytes. Rows that contain one need the `s` suffix:
    // without it "II*\0..." would end at the first NUL and arrive as the three bytes "II*".
    std::string head;
    FileKind kind;
  };
  // Near misses stand beside the matches, so that a looser test of the prefix fails here:
  // "ENVIRONMENT" shares ENVI's four letters, `VRTDatasets` only extends the right element name,
  // and "II\0\0" has the byte order mark without the number that must follow it.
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
      {"a CSV header", "lon,lat\n0,0\n", FileKind::kText},
      {"a CSV header after a BOM, CR LF", "\xef\xbb\xbfname;lat;lon\r\n",
       FileKind::kText},
      {"positions", "-122.5 37.75\n", FileKind::kText},
      {"a TAB header after blank lines", "\n \t\r\nlon\tlat\n",
       FileKind::kText},
      {"UTF-8 names", "lieu|lon|lat\nZ\xc3\xbcrich|8.5|47.4\n",
       FileKind::kText},
      {"one word a line", "points\n1,2\n", FileKind::kOther},
      {"no line end", "lon,lat", FileKind::kOther},
      {"only blank lines", "\n  \n", FileKind::kOther},
      {"a control character", "lon,lat\n\x01,\x02\n"s, FileKind::kOther},
      {"Latin-1, not UTF-8", "lieu,lon\nZ\xfcrich,8.5\n", FileKind::kOther},
      {"a cut UTF-8 sequence in a short file", "lon,lat\n\xc3",
       FileKind::kOther},
      // Cells of the codes that are text controls, TAB, LF and CR, and of
      // the blank: no class code is printable but the blank's 32.
      {"cells of TAB, LF, CR and 32", "\t\n\r \t\n\r \n"s, FileKind::kOther},
  };
  for (const Case& c : kCases) {
    // EXPECT, not ASSERT, lets the remaining rows run after a failure; the row's name tells which
    // one failed.
    EXPECT_EQ(fileKind(c.head), c.kind) << c.name;
  }
  // A head as long as is read may end inside a character.
  std::string head = "lon,lat\n";
  // Leaves room for one more byte: 8 of the first line and 65527 of filler make 65535, and the
  // next push brings the head to exactly 65536, the limit. 0xC3 opens a two-byte UTF-8 sequence,
  // whose second byte would lie beyond what is read. The same byte ending a short file is kOther
  // in the table above.
  head.resize(kFileKindHeadBytes - 1, 'x');
  head.push_back('\xc3');
  EXPECT_EQ(fileKind(head), FileKind::kText);
}

TEST(FileKindTest, VrtSourceIsTheFirstSourceFilenameWhereTheVrtPlacesIt) {
  struct Case {
    const char* name;
    std::string vrt;
    const char* path;
    // Nothing, rather than an empty string, is expected when no name is found, as for an element
    // that holds only blanks.
    std::optional<std::string> source;
  };
  // Only the opening tag, so that a row can leave out the closing one to imitate a head that ends
  // inside the element.
  const std::string kSource = "<SourceFilename relativeToVRT=\"1\">";
  // In the entities row `&amp;` gives "&", `&#32;` a blank and `&#x63;` the letter c, while the
  // line end and blanks around the name are dropped: "a&b c.bin".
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
    // The root element is left unclosed, as in a head cut from a longer file.
    EXPECT_EQ(vrtSource("<VRTDataset>" + c.vrt, c.path), c.source) << c.name;
  }
}

TEST(FileKindTest, AnEnviHeaderNamesTheRawRasterBesideIt) {
  const testing_support::TempDir dir;
  const std::string base = dir.path().string() + "/";
  // The header is never written to disk: its bytes are passed in here, and only the files beside
  // it are looked for.
  const std::string head = "ENVI\nsamples = 43217\n";
  // No data file yet; then the bare name beats an extension, and a
  // directory of that name is no raster.
  EXPECT_EQ(describeWrongFile(base + "world.hdr", head, kBatch),
            base +
                "world.hdr is an ENVI header, the description of a raster: "
                "give the raw raster beside it, of its name without .hdr, "
                "instead");
  testing_support::writeFile(base + "world.img", "cells");
  // The file x is there only to make `world` a directory. That is the header's name without .hdr,
  // so the bare name exists but does not open as a regular file, and world.img is named instead.
  testing_support::writeFile(base + "world/x", "");
  EXPECT_EQ(describeWrongFile(base + "world.hdr", head, kBatch),
            base + "world.hdr is an ENVI header, which describes the raster " +
                base + "world.img: give that file instead");
}

}  // namespace
}  // namespace terrain
