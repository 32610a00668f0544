#include "landcover/byte_masks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace terrain {
namespace {

// Returns the masks of `block` a byte at a time: the plainest reading.
ByteMasks masksByteByByte(const std::string& block, char separator) {
  ByteMasks masks;
  for (std::size_t i = 0; i < kMaskedBlockBytes; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (block[i] == '"') masks.quote |= bit;
    if (block[i] == separator) masks.separator |= bit;
    if (block[i] == '\n' || block[i] == '\r') masks.lineEnd |= bit;
  }
  return masks;
}

bool operator==(const ByteMasks& a, const ByteMasks& b) {
  return a.quote == b.quote && a.separator == b.separator &&
         a.lineEnd == b.lineEnd;
}

TEST(ByteMasksTest, BothWaysMarkEveryByteAsTheByteItself) {
  // The bytes a scan looks for, their neighbours in value (a borrow between
  // bytes would mark those too) and bytes with the high bit set.
  const std::string kBytes =
      std::string(",;\t|\"\n\r!#\x0b\x0c\x0e-+:<{}\x08\x80\xa2\xac\xfc\xff") +
      std::string(1, '\0') + "a0";
  std::mt19937 random(20270102);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string block(kMaskedBlockBytes, ' ');
    std::generate(block.begin(), block.end(),
                  [&] { return kBytes[pick(random)]; });
    for (const char separator : {',', ';', '\t', '|'}) {
      const ByteMasks expected = masksByteByByte(block, separator);
      EXPECT_TRUE(maskBytes(block.data(), separator) == expected)
          << "round " << round << ", separator " << separator;
      EXPECT_TRUE(maskBytesPortable(block.data(), separator) == expected)
          << "round " << round << ", separator " << separator;
    }
  }
}

TEST(ByteMasksTest, PrefixParityIsSetBetweenEachPairOfBits) {
  struct Case {
    const char* name;
    std::uint64_t bits;
    std::uint64_t parity;
  };
  const Case kCases[] = {
      {"none", 0, 0},
      {"one opens to the end", 0b100, ~std::uint64_t{0} << 2},
      {"a pair", 0b10010, 0b01110},
      {"two pairs", 0b1100'0011, 0b0100'0001},
      {"the last bit alone", std::uint64_t{1} << 63, std::uint64_t{1} << 63},
      {"the first and last", (std::uint64_t{1} << 63) | 1,
       ~(std::uint64_t{1} << 63)},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(prefixParity(c.bits), c.parity) << c.name;
  }
}

}  // namespace
}  // namespace terrain
