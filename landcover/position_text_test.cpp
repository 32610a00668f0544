#include "landcover/position_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "landcover/position_reading.hpp"

namespace terrain {
namespace {

TEST(PositionTextTest, ParseCoordinateReadsFiniteNumbersAlone) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const Case kCases[] = {
      {"-122.4", -122.4},
      {"+5", 5},
      {" -0 ", -0.0},
      {"1e2", 100},
      {"-1.22499e2", -122.499},
      // strtod reads hexadecimal too, in both forms of the command alike.
      {"0x10", 16},
      // Too small for a double: as good a position as the text.
      {"1e-400", 0},
      // What strtod skips before a number may also follow it.
      {"\t\n\v\f\r 7 \t\n\v\f\r", 7},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"abc", std::nullopt},
      {"12x", std::nullopt},
      {"1 2", std::nullopt},
      {"1,5", std::nullopt},
      {std::string("1\0", 2), std::nullopt},
      {std::string(1, '\0') + "1", std::nullopt},
      {"nan", std::nullopt},
      {"-inf", std::nullopt},
      {"infinity", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e309", std::nullopt},
  };
  for (const Case& c : kCases) {
    const std::optional<double> value = parseCoordinate(c.text);
    EXPECT_EQ(value, c.value) << testing::PrintToString(c.text);
    if (value && c.value) {
      EXPECT_EQ(std::signbit(*value), std::signbit(*c.value))
          << testing::PrintToString(c.text);
    }
  }
}

TEST(PositionTextTest, SplitPositionFindsExactlyTwoTexts) {
  struct Case {
    std::string line;
    std::optional<std::pair<std::string, std::string>> texts;
  };
  using Texts = std::pair<std::string, std::string>;
  const Case kCases[] = {
      {"1 2", Texts{"1", "2"}},
      {"1\t2", Texts{"1", "2"}},
      {"1 \t 2", Texts{"1", "2"}},
      {"1,2", Texts{"1", "2"}},
      {"1, 2", Texts{"1", "2"}},
      {"1 ,2", Texts{"1", "2"}},
      {"1 , 2", Texts{"1", "2"}},
      {"1\t,\t2", Texts{"1", "2"}},
      {" \t1 2\t ", Texts{"1", "2"}},
      // The texts are not judged here.
      {"abc x", Texts{"abc", "x"}},
      // White space the number reader skips is no part of a text, so that
      // the texts given back hold the numbers alone.
      {"1 2\r", Texts{"1", "2"}},
      {"\r1 2", Texts{"1", "2"}},
      {"1\v 2\f", Texts{"1", "2"}},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"1", std::nullopt},
      {"1,", std::nullopt},
      {",1 2", std::nullopt},
      {"1 2,", std::nullopt},
      {"1,,2", std::nullopt},
      {"1 , , 2", std::nullopt},
      {"1 2 3", std::nullopt},
      {"1,2,3", std::nullopt},
  };
  for (const Case& c : kCases) {
    const std::optional<PositionText> split = splitPosition(c.line);
    std::optional<Texts> texts;
    if (split) {
      texts =
          Texts{std::string(split->longitude), std::string(split->latitude)};
    }
    EXPECT_EQ(texts, c.texts) << testing::PrintToString(c.line);
  }
}

}  // namespace
}  // namespace terrain

namespace terrain {
namespace {

TEST(PositionTextTest, ParseCoordinateReadsDecimalsToTheDoubleStrtodGives) {
  // Plain decimals take a path of their own; every one, of any length, must
  // come out as the very double strtod makes of it.
  std::mt19937_64 random(0x5eed);
  const auto digits = [&random](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text.push_back(static_cast<char>('0' + random() % 10));
    }
    return text;
  };
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const int whole = static_cast<int>(random() % 4);
    const int decimals = static_cast<int>(random() % 24);
    std::string text = (random() % 2 != 0 ? "-" : "") + digits(whole);
    if (decimals > 0 || whole == 0) text += "." + digits(decimals + 1);
    const std::optional<double> value = parseCoordinate(text);
    const double expected = std::strtod(text.c_str(), nullptr);
    if ((!value || *value != expected ||
         std::signbit(*value) != std::signbit(expected)) &&
        ++mismatches <= 5) {
      ADD_FAILURE() << text << " reads " << testing::PrintToString(value)
                    << ", not " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(PositionTextTest, ReadsAWktPointAndKnowsAMissingOne) {
  using Kind = WktPoint::Kind;
  struct Case {
    const char* text;
    Kind kind;
    const char* longitude;
    const char* latitude;
  };
  constexpr Case kCases[] = {
      {"POINT (-122.4 37.8)", Kind::kPoint, "-122.4", "37.8"},
      {"Point(1 2)", Kind::kPoint, "1", "2"},
      {"  point  (  1\t2  ) ", Kind::kPoint, "1", "2"},
      // Further ordinates are read past.
      {"POINT Z (1 2 3)", Kind::kPoint, "1", "2"},
      {"POINT M (1 2 3)", Kind::kPoint, "1", "2"},
      {"POINT ZM (1 2 3 4)", Kind::kPoint, "1", "2"},
      {"POINTZ(1 2 3)", Kind::kPoint, "1", "2"},
      // Texts, checked later as numbers.
      {"POINT (a b)", Kind::kPoint, "a", "b"},
      {"POINT EMPTY", Kind::kEmpty, "", ""},
      {"POINT Z EMPTY", Kind::kEmpty, "", ""},
      {"", Kind::kEmpty, "", ""},
      {"NA", Kind::kEmpty, "", ""},
      {"POINT (1)", Kind::kNotAPoint, "", ""},
      {"POINT (1 2", Kind::kNotAPoint, "", ""},
      {"POINT 1 2", Kind::kNotAPoint, "", ""},
      {"MULTIPOINT ((1 2))", Kind::kNotAPoint, "", ""},
      {"LINESTRING (1 2, 3 4)", Kind::kNotAPoint, "", ""},
  };
  for (const Case& c : kCases) {
    const WktPoint point = readWktPoint(c.text);
    EXPECT_EQ(point.kind, c.kind) << c.text;
    EXPECT_EQ(point.position.longitude, c.longitude) << c.text;
    EXPECT_EQ(point.position.latitude, c.latitude) << c.text;
  }

  for (const char* text : {"", " ", "NA", "na", "N/A", "NaN", "nan", "NULL",
                           "null", "None", " NA\t"}) {
    EXPECT_TRUE(isMissingValue(text)) << text;
  }
  for (const char* text : {"0", "NAN1", "nil", "-", "N A", "inf"}) {
    EXPECT_FALSE(isMissingValue(text)) << text;
  }
}

TEST(PositionTextTest, ADecimalCommaIsReadAsAPoint) {
  struct Case {
    const char* text;
    const char* read;
  };
  constexpr Case kCases[] = {
      {"-122,4", "-122.4"}, {"37,8", "37.8"},   {"12", "12"},
      {"1.5", "1.5"},       {"1,5,6", "1,5,6"}, {"1,5.6", "1,5.6"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(withDecimalPoint(c.text), c.read) << c.text;
  }
}

// Returns what the general path makes of `line`: the texts splitPosition
// finds and the values readPosition reads, for a position on the globe with
// nothing to warn of; nothing otherwise.
std::optional<PlainPosition> readInGeneral(std::string_view line) {
  const std::optional<PositionText> text = splitPosition(line);
  if (!text) return std::nullopt;
  const PositionReading reading = readPosition(*text);
  if (reading.outcome != PositionReading::Outcome::kOnTheGlobe) {
    return std::nullopt;
  }
  return PlainPosition{*text, reading.longitude, reading.latitude};
}

// Expects readPlainPosition to read `line` exactly as the general path does
// when it reads it at all, and reports whether it did.
bool readsAsInGeneral(const std::string& line) {
  const std::optional<PlainPosition> plain = readPlainPosition(line);
  if (!plain) return false;
  const std::optional<PlainPosition> general = readInGeneral(line);
  EXPECT_TRUE(general.has_value()) << testing::PrintToString(line);
  if (!general) return true;
  EXPECT_EQ(plain->text.longitude, general->text.longitude) << line;
  EXPECT_EQ(plain->text.latitude, general->text.latitude) << line;
  // The very doubles, the sign of a zero included.
  EXPECT_EQ(plain->longitude, general->longitude) << line;
  EXPECT_EQ(plain->latitude, general->latitude) << line;
  EXPECT_EQ(std::signbit(plain->longitude), std::signbit(general->longitude))
      << line;
  EXPECT_EQ(std::signbit(plain->latitude), std::signbit(general->latitude))
      << line;
  return true;
}

TEST(PositionTextTest, APlainLineReadsAsTheGeneralPathReadsIt) {
  struct Case {
    const char* line;
    bool plain;  // read by readPlainPosition, not left to the general path
  };
  constexpr Case kCases[] = {
      {"-122.40000 37.80000", true},
      {"-122.4\t37.8", true},
      {"-122.4,37.8", true},
      {"-122.4, 37.8", true},
      {"-122.4 \t, \t37.8", true},
      {"5. .5", true},
      {"-0 -0.0", true},
      {"0 0", true},
      {"179.9999999 -89.9999999", true},
      {"000000000000000001 1", true},
      // Left to the general path: what is around the texts, forms of
      // numbers beyond plain decimals, and the globe's edges and beyond,
      // where the text decides the side or a warning is due.
      {" -122.4 37.8", false},
      {"-122.4 37.8 ", false},
      {"-122.4 37.8\r", false},
      {"-122.4", false},
      {"-122.4 ", false},
      {"-122.4,,37.8", false},
      {"-122.4;37.8", false},
      {"-122.4 37.8 1", false},
      {"+1 2", false},
      {"1e1 2", false},
      {"0x10 2", false},
      {". 2", false},
      {"- 2", false},
      {"1.2.3 4", false},
      {"1 2x", false},
      {"180 0", false},
      {"-180 0", false},
      {"0 90", false},
      {"0 -90", false},
      {"179.99999999999999 0", false},
      {"200 0", false},
      {"0 91", false},
      {"12345678901234567890 0", false},
      {"0.12345678901234567890 0", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(readsAsInGeneral(c.line), c.plain)
        << testing::PrintToString(c.line);
  }
}

TEST(PositionTextTest, RandomPlainLinesReadAsTheGeneralPathReadsThem) {
  std::mt19937_64 random(0x9051);
  const auto number = [&random](int most) {
    std::string text = random() % 2 != 0 ? "-" : "";
    text += std::to_string(random() % static_cast<unsigned>(most));
    const auto decimals = static_cast<int>(random() % 21);
    if (decimals > 0) text += '.';
    for (int i = 0; i < decimals; ++i) {
      text.push_back(static_cast<char>('0' + random() % 10));
    }
    return text;
  };
  constexpr const char* kSeparators[] = {" ", "\t", ",", ", ", " , ", "  "};
  int plain = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string line = number(181) +
                             kSeparators[random() % std::size(kSeparators)] +
                             number(91);
    if (readsAsInGeneral(line)) ++plain;
    if (HasFailure()) break;
  }
  // Most of them: those of up to 19 digits off the edges; the rest are the
  // general path's.
  EXPECT_GT(plain, 40000);
}

}  // namespace
}  // namespace terrain
