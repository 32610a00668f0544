/*
 * Reads texts with strtod and checks what onTheSideOfTheText makes of the result. One table holds
 * texts that round exactly onto 90 or 180, where the answer is the value itself or the double next
 * to it; the other holds values off the edge, which must come back unchanged.
 */
#include "landcover/globe_edge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace terrain {
namespace {

// The direction of std::nextafter away from zero, signed as the value.
constexpr double kAwayFromZero = std::numeric_limits<double>::infinity();

TEST(GlobeEdgeTest, TheTextDecidesWhichSideOfAnEdgeAPositionLies) {
  enum Side { kInward, kOn, kOutward };
  struct Case {
    const char* text;
    double edge;
    Side side;
  };
  // "0.00018E+6" becomes digits 18 with exponent -3 + 6 = 3, the same as 180, so it lies on the
  // edge. "0x1.68p7" becomes binary 101101 with exponent 1 + 7 = 8, again the same as 180.
  constexpr Case kCases[] = {
      {"180", 180, kOn},
      {"180.000000000000000000", 180, kOn},
      {"1.8e2", 180, kOn},
      {"0.00018E+6", 180, kOn},
      {"179.99999999999999", 180, kInward},
      {"179.9999999999999999", 180, kInward},
      {"180.00000000000001", 180, kOutward},
      {"1.8000000000000000001e2", 180, kOutward},
      {"-180", 180, kOn},
      {"-179.99999999999999", 180, kInward},
      {"-180.000000000000001", 180, kOutward},
      {" +90.0000000000000001 ", 90, kOutward},
      {"89.999999999999999", 90, kInward},
      {"-89.9999999999999999", 90, kInward},
      {"-90.00000000000000001", 90, kOutward},
      {"0090.000", 90, kOn},
      // Hexadecimal, exactly the edge or with more bits than a double holds.
      {"0x1.68p7", 180, kOn},
      {"0XB4", 180, kOn},
      {"0x1.680000000000001p7", 180, kOutward},
      {"0x1.67fffffffffffffp7", 180, kInward},
      {"-0X1.680000000000001P+7", 180, kOutward},
      {"-0x2cf.ffffffffffffffp-2", 180, kInward},
      {"0x5a.00000000000001", 90, kOutward},
      {"0x0.00b3ffffffffffffffffp+16", 180, kInward},
  };
  for (const Case& c : kCases) {
    const double value = std::strtod(c.text, nullptr);
    // Each row must round onto the edge, or the function would return before it looks at the text.
    ASSERT_EQ(std::fabs(value), c.edge) << c.text;
    const double side = onTheSideOfTheText(value, c.text, c.edge);
    const double expected =
        c.side == kOn ? value
        : c.side == kInward
            ? std::nextafter(value, 0.0)
            : std::nextafter(value, std::copysign(kAwayFromZero, value));
    // Compared exactly: the sides are one double apart, a difference that EXPECT_DOUBLE_EQ would
    // accept as equal.
    EXPECT_EQ(side, expected) << c.text;
  }
}

TEST(GlobeEdgeTest, ValuesOffTheEdgesAreLeftAlone) {
  struct Case {
    const char* text;
    double edge;
  };
  constexpr Case kCases[] = {
      {"179.999999999999", 180},
      {"180.0000000001", 180},
      {"0", 180},
      {"90.1", 90},
      {"-45", 90},
  };
  for (const Case& c : kCases) {
    const double value = std::strtod(c.text, nullptr);
    // Even 179.999999999999 is a double distinct from 180, so the text is not consulted.
    EXPECT_EQ(onTheSideOfTheText(value, c.text, c.edge), value) << c.text;
  }
}

}  // namespace
}  // namespace terrain
