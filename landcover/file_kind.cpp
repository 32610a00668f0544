#include "landcover/file_kind.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>

#include "landcover/byte_order_mark.hpp"
#include "posix/read_only_file.hpp"
#include "text/fill.hpp"
#include "text/shell_words.hpp"
#include "text/utf8.hpp"

namespace terrain {
namespace {

using namespace std::string_view_literals;

// The first bytes of each kind: TIFF's byte order mark and version (42, or
// 43 for BigTIFF) in little- and big-endian order, gzip's magic number, the
// local file, empty archive and spanned archive signatures of zip, and the
// first line of an ENVI header.
constexpr std::string_view kTiffStarts[] = {"II*\0"sv, "MM\0*"sv};
constexpr std::string_view kBigTiffStarts[] = {"II+\0"sv, "MM\0+"sv};
constexpr std::string_view kGzipStart = "\x1f\x8b"sv;
constexpr std::string_view kZipStarts[] = {"PK\x03\x04"sv, "PK\x05\x06"sv,
                                           "PK\x07\x08"sv};
constexpr std::string_view kEnviStart = "ENVI";

// What may stand before a VRT's root element, and the parts of the XML that
// name its source.
constexpr std::string_view kXmlBlanks = " \t\r\n";
constexpr std::string_view kDeclarationStart = "<?";
constexpr std::string_view kDeclarationEnd = "?>";
constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCommentEnd = "-->";
constexpr std::string_view kVrtRoot = "<VRTDataset";
constexpr std::string_view kSourceStart = "<SourceFilename";
constexpr std::string_view kSourceEnd = "</SourceFilename>";
constexpr std::string_view kRelativeAttribute = "relativeToVRT";
constexpr std::string_view kRelative = "1";
// What may end an element's name: a blank, the end of its start tag, or of
// an empty element.
constexpr std::string_view kNameEnds = " \t\r\n>/";

// What a text's lines hold beside printable characters, what ends them, what
// a blank line holds, and what splits the first line of CSV or of
// positions into fields. A UTF-8 sequence cut by the end of a head that
// fills kFileKindHeadBytes is no sign of a binary file.
constexpr std::string_view kTextControls = "\t\r\n";
constexpr std::string_view kLineEnds = "\r\n";
constexpr std::string_view kLineBlanks = " \t";
constexpr std::string_view kFieldSeparators = ",;|\t ";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
constexpr std::size_t kLongestUtf8Sequence = 4;

// XML's predefined entities and what they stand for.
struct Entity {
  std::string_view name;
  char value;
};
constexpr Entity kEntities[] = {{"&amp;", '&'},
                                {"&lt;", '<'},
                                {"&gt;", '>'},
                                {"&quot;", '"'},
                                {"&apos;", '\''}};
constexpr std::string_view kNumericEntityStart = "&#";
constexpr std::string_view kHexEntityStart = "&#x";
constexpr int kDecimalBase = 10;
constexpr int kHexBase = 16;
constexpr std::uint32_t kLastAscii = 0x7f;

// The extensions an ENVI raster's data file is usually given (none first:
// GDAL writes "x.hdr" beside "x" or "x.bin").
constexpr std::string_view kDataExtensions[] = {"",     ".bin", ".img", ".dat",
                                                ".raw", ".bil", ".bsq"};

// The messages, one per kind and case. The TIFF's is the recipe of the
// manual page's EXAMPLES with the file's own name in it: the page is
// installed wherever the program is, which the project's docs are not.
constexpr std::string_view kTiffMessage =
    "%s is a %s, not the raw 43200 \xc3\x97 21600 grid: warp it onto the grid "
    "with gdalwarp, as man landcover_lookup shows: gdalwarp -t_srs EPSG:4326 "
    "-te -180 "
    "-90 180 90 -ts 43200 21600 -ot Byte -r near -dstnodata 0 -of ENVI %s "
    "landcover.bin";
constexpr std::string_view kTiffName = "GeoTIFF";
constexpr std::string_view kBigTiffName = "GeoTIFF (BigTIFF)";
constexpr std::string_view kDescribes =
    "%s is %s, which describes the raster %s: give that file instead";
constexpr std::string_view kVrtName = "a GDAL VRT";
constexpr std::string_view kEnviName = "an ENVI header";
constexpr std::string_view kVrtWithoutSource =
    "%s is a GDAL VRT, the description of a raster: give the raw raster its "
    "SourceFilename names instead";
constexpr std::string_view kEnviWithoutData =
    "%s is an ENVI header, the description of a raster: give the raw raster "
    "beside it, of its name without .hdr, instead";
constexpr std::string_view kGzipMessage =
    "%s is gzip-compressed: unpack it first (gunzip -k %s) and give the "
    "unpacked file";
constexpr std::string_view kZipMessage =
    "%s is a zip archive: unpack the raster from it first (unzip %s) and give "
    "the raster";
// Points given where the raster belongs: the message names the place of
// the raster in the form the command was given as.
constexpr std::string_view kTextMessage =
    "%s is text, such as CSV or positions, not a raster: the raster's file "
    "name comes %s";
constexpr std::string_view kRasterAfterCsv =
    "right after --csv, as landcover_lookup --csv <filename> [<points.csv>]";
constexpr std::string_view kRasterBeforePositions =
    "first, with the positions on standard input: landcover_lookup "
    "<filename> < %s, or for a CSV file: landcover_lookup --csv <filename> %s";
constexpr std::string_view kRasterBeforePosition =
    "first, as landcover_lookup <filename> <lon> <lat>";

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool startsWithAny(std::string_view text,
                   std::initializer_list<std::string_view> starts) {
  return std::any_of(
      starts.begin(), starts.end(),
      [text](std::string_view start) { return startsWith(text, start); });
}

// Returns whether `text` starts with the element name `name` (given with
// its "<"), whole: followed by what may end a name, or by the end of text.
bool startsWithElement(std::string_view text, std::string_view name) {
  return startsWith(text, name) &&
         (text.size() == name.size() ||
          kNameEnds.find(text[name.size()]) != std::string_view::npos);
}

// Returns `text` from its first byte that is no XML blank on.
std::string_view skipBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kXmlBlanks);
  return start == std::string_view::npos ? std::string_view()
                                         : text.substr(start);
}

// Returns `text` past the end `end` of the construct it starts with, or
// nothing when the construct does not end within it.
std::optional<std::string_view> skipPast(std::string_view text,
                                         std::string_view end) {
  const std::size_t at = text.find(end);
  if (at == std::string_view::npos) return std::nullopt;
  return text.substr(at + end.size());
}

bool isVrt(std::string_view head) {
  if (startsWith(head, kByteOrderMark))
    head.remove_prefix(kByteOrderMark.size());
  for (;;) {
    head = skipBlanks(head);
    std::optional<std::string_view> rest;
    if (startsWith(head, kDeclarationStart)) {
      rest = skipPast(head, kDeclarationEnd);
    } else if (startsWith(head, kCommentStart)) {
      rest = skipPast(head, kCommentEnd);
    } else {
      return startsWithElement(head, kVrtRoot);
    }
    if (!rest) return false;
    head = *rest;
  }
}

bool isEnviHeader(std::string_view head) {
  if (!startsWith(head, kEnviStart)) return false;
  const std::string_view rest = head.substr(kEnviStart.size());
  return rest.empty() ||
         kXmlBlanks.find(rest.front()) != std::string_view::npos;
}

// Returns whether `head` holds only printable ASCII, valid UTF-8 and the
// controls of text.
bool isPlainText(std::string_view head) {
  for (std::size_t at = 0; at < head.size();) {
    const auto c = static_cast<unsigned char>(head[at]);
    if ((c >= kFirstPrintable && c < kDelete) ||
        kTextControls.find(head[at]) != std::string_view::npos) {
      ++at;
    } else if (const std::size_t length = utf8Length(head, at); length != 0) {
      at += length;
    } else {
      return head.size() == kFileKindHeadBytes &&
             head.size() - at < kLongestUtf8Sequence;
    }
  }
  return true;
}

// Returns whether `head` is text whose first line that is not blank is
// split into fields, as CSV and positions are. The class codes 0 to 24 are
// control characters but for TAB, LF and CR: the cells of a raster that
// read as such text would be only those and codes outside the legend.
bool isText(std::string_view head) {
  if (startsWith(head, kByteOrderMark))
    head.remove_prefix(kByteOrderMark.size());
  if (!isPlainText(head)) return false;
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = head.find_first_of(kLineEnds, start);
    if (end == std::string_view::npos) return false;
    const std::string_view line = head.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(kLineBlanks);
    if (first != std::string_view::npos) {
      const std::string_view fields =
          line.substr(first, line.find_last_not_of(kLineBlanks) - first + 1);
      return fields.find_first_of(kFieldSeparators) != std::string_view::npos;
    }
    start = end + 1;
  }
  return false;
}

// Returns the value of the attribute `name` in a start tag's `attributes`,
// or nothing when it is not there.
std::optional<std::string_view> attribute(std::string_view attributes,
                                          std::string_view name) {
  for (std::size_t at = attributes.find(name); at != std::string_view::npos;
       at = attributes.find(name, at + 1)) {
    // The name must stand alone: after a blank, and before its "=".
    if (at == 0 ||
        kXmlBlanks.find(attributes[at - 1]) == std::string_view::npos) {
      continue;
    }
    std::string_view rest = skipBlanks(attributes.substr(at + name.size()));
    if (!startsWith(rest, "=")) continue;
    rest = skipBlanks(rest.substr(1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) continue;
    const std::size_t close = rest.find(rest.front(), 1);
    if (close == std::string_view::npos) return std::nullopt;
    return rest.substr(1, close - 1);
  }
  return std::nullopt;
}

// Returns the ASCII character a numeric entity such as "&#47;" or "&#x2F;"
// at the start of `text` stands for, and sets `length` to its length; or
// nothing for any other text.
std::optional<char> numericEntity(std::string_view text, std::size_t& length) {
  const bool hex = startsWith(text, kHexEntityStart);
  const std::size_t digitsStart =
      hex ? kHexEntityStart.size() : kNumericEntityStart.size();
  const std::size_t end = text.find(';', digitsStart);
  if (end == std::string_view::npos || end == digitsStart) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = digitsStart; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((hex ? std::isxdigit(c) : std::isdigit(c)) == 0) return std::nullopt;
    const std::uint32_t digit =
        std::isdigit(c) != 0
            ? static_cast<std::uint32_t>(c - '0')
            : static_cast<std::uint32_t>(std::tolower(c) - 'a' + kDecimalBase);
    value = value * (hex ? kHexBase : kDecimalBase) + digit;
    if (value > kLastAscii) return std::nullopt;
  }
  length = end + 1;
  return static_cast<char>(value);
}

// Returns `text` with XML's predefined and ASCII numeric entities replaced
// by what they stand for; any other "&" is kept as it is.
std::string decodeEntities(std::string_view text) {
  std::string decoded;
  while (!text.empty()) {
    std::size_t length = 1;
    char value = text.front();
    if (value == '&') {
      for (const Entity& entity : kEntities) {
        if (startsWith(text, entity.name)) {
          value = entity.value;
          length = entity.name.size();
        }
      }
      if (length == 1 && startsWith(text, kNumericEntityStart)) {
        if (const std::optional<char> c = numericEntity(text, length)) {
          value = *c;
        }
      }
    }
    decoded.push_back(value);
    text.remove_prefix(length);
  }
  return decoded;
}

// Returns the directory part of `path` with its final slash, or "" for a
// bare name.
std::string_view directoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view()
                                         : path.substr(0, slash + 1);
}

// Returns the ENVI header's path without the extension of its name (".hdr"
// as a rule), or whole when its name has none.
std::string_view headerStem(std::string_view path) {
  const std::size_t nameStart = directoryOf(path).size();
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= nameStart) return path;
  return path.substr(0, dot);
}

// Returns the raw raster beside the ENVI header at `path`, or nothing when
// none of the names it is usually given opens as a regular file.
std::optional<std::string> enviData(std::string_view path) {
  const std::string_view stem = headerStem(path);
  for (const std::string_view extension : kDataExtensions) {
    std::string candidate(stem);
    candidate.append(extension);
    if (candidate == path) continue;
    posix::ReadOnlyFile file;
    if (file.open(candidate) == 0) return candidate;
  }
  return std::nullopt;
}

// Returns where the command's `form` takes the raster's name, for the
// points file at `path` given in its place.
std::string rasterPlace(std::string_view path, LookupCommandLine::Action form) {
  switch (form) {
    case LookupCommandLine::Action::kCsv:
      return std::string(kRasterAfterCsv);
    case LookupCommandLine::Action::kBatch: {
      const std::string word = shellWord(path);
      return fill(kRasterBeforePositions, {word, word});
    }
    case LookupCommandLine::Action::kOnePosition:
    case LookupCommandLine::Action::kUsage:
    case LookupCommandLine::Action::kHelp:
    case LookupCommandLine::Action::kVersion:
      break;
  }
  return std::string(kRasterBeforePosition);
}

}  // namespace

FileKind fileKind(std::string_view head) {
  if (startsWithAny(head, {kTiffStarts[0], kTiffStarts[1]})) {
    return FileKind::kTiff;
  }
  if (startsWithAny(head, {kBigTiffStarts[0], kBigTiffStarts[1]})) {
    return FileKind::kBigTiff;
  }
  if (startsWith(head, kGzipStart)) return FileKind::kGzip;
  if (startsWithAny(head, {kZipStarts[0], kZipStarts[1], kZipStarts[2]})) {
    return FileKind::kZip;
  }
  if (isEnviHeader(head)) return FileKind::kEnviHeader;
  if (isVrt(head)) return FileKind::kVrt;
  if (isText(head)) return FileKind::kText;
  return FileKind::kOther;
}

// The head is bytes and the path a name: no caller holds them as two texts
// to mix up.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::optional<std::string> vrtSource(std::string_view head,
                                     std::string_view vrtPath) {
  while (!head.empty()) {
    const std::size_t open = head.find('<');
    if (open == std::string_view::npos) return std::nullopt;
    head.remove_prefix(open);
    // A source written inside a comment is none.
    if (startsWith(head, kCommentStart)) {
      const std::optional<std::string_view> rest = skipPast(head, kCommentEnd);
      if (!rest) return std::nullopt;
      head = *rest;
      continue;
    }
    if (!startsWithElement(head, kSourceStart)) {
      head.remove_prefix(1);
      continue;
    }
    const std::size_t tagEnd = head.find('>');
    if (tagEnd == std::string_view::npos) return std::nullopt;
    const std::string_view attributes =
        head.substr(kSourceStart.size(), tagEnd - kSourceStart.size());
    const std::string_view rest = head.substr(tagEnd + 1);
    const std::size_t end = rest.find(kSourceEnd);
    if (end == std::string_view::npos) return std::nullopt;
    std::string name = decodeEntities(rest.substr(0, end));
    const std::size_t first = name.find_first_not_of(kXmlBlanks);
    if (first == std::string::npos) return std::nullopt;
    name = name.substr(first, name.find_last_not_of(kXmlBlanks) - first + 1);
    if (attribute(attributes, kRelativeAttribute) == kRelative &&
        name.front() != '/') {
      name.insert(0, directoryOf(vrtPath));
    }
    return name;
  }
  return std::nullopt;
}

std::optional<std::string> describeWrongFile(std::string_view path,
                                             std::string_view head,
                                             LookupCommandLine::Action form) {
  const std::string shown = displayWord(path);
  switch (fileKind(head)) {
    case FileKind::kTiff:
      return fill(kTiffMessage, {shown, kTiffName, shellWord(path)});
    case FileKind::kBigTiff:
      return fill(kTiffMessage, {shown, kBigTiffName, shellWord(path)});
    case FileKind::kVrt:
      if (const std::optional<std::string> source = vrtSource(head, path)) {
        return fill(kDescribes, {shown, kVrtName, displayWord(*source)});
      }
      return fill(kVrtWithoutSource, {shown});
    case FileKind::kEnviHeader:
      if (const std::optional<std::string> data = enviData(path)) {
        return fill(kDescribes, {shown, kEnviName, displayWord(*data)});
      }
      return fill(kEnviWithoutData, {shown});
    case FileKind::kGzip:
      return fill(kGzipMessage, {shown, shellWord(path)});
    case FileKind::kZip:
      return fill(kZipMessage, {shown, shellWord(path)});
    case FileKind::kText:
      return fill(kTextMessage, {shown, rasterPlace(path, form)});
    case FileKind::kOther:
      break;
  }
  return std::nullopt;
}

}  // namespace terrain
