#ifndef TERRAIN_LANDCOVER_BYTE_MASKS_HPP_
#define TERRAIN_LANDCOVER_BYTE_MASKS_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace terrain {

// Where the bytes that mean something to a CSV scan stand in a block of
// kMaskedBlockBytes input bytes: bit i of each mask for byte i of the block.
//
//   bit:   63 ........................................ 1 0
//   byte:  block[63] ............................ block[1] block[0]
struct ByteMasks {
  std::uint64_t quote = 0;      // the double quotes
  std::uint64_t separator = 0;  // the separator
  std::uint64_t lineEnd = 0;    // the LFs and the CRs
};

// The bytes a mask covers: one bit of a 64-bit word each.
inline constexpr std::size_t kMaskedBlockBytes = 64;
inline constexpr unsigned kMaskBits = 64;
static_assert(kMaskBits == sizeof(std::uint64_t) * 8 &&
                  kMaskBits == kMaskedBlockBytes,
              "a mask holds one bit for each byte of a block");

namespace byte_masks_detail {

using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr Word kLowBits = ~Word{0} / 0xff;  // 0x0101...01
constexpr Word kLowSevenBits = kLowBits * 0x7f;
// Multiplied by a word of bits 0 of its bytes, puts bit 0 of byte j at bit
// 56 + j.
constexpr Word kGatherBits = 0x0102040810204080;
constexpr unsigned kGatheredShift = 56;

// Returns, for the word `x`, the high bit set exactly in its bytes of 0:
// no carry crosses from one byte into the next.
constexpr Word zeroBytes(Word x) {
  return ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
}

// Returns the high bits of the bytes of `highBits`, bit j for byte j.
constexpr Word gatherHighBits(Word highBits) {
  return ((highBits >> 7) * kGatherBits) >> kGatheredShift;
}

}  // namespace byte_masks_detail

// Returns the masks of block[0..kMaskedBlockBytes) for `separator`, a word
// of the input at a time, in code any processor runs: what maskBytes
// computes where there is no vector compare.
inline ByteMasks maskBytesPortable(const char* block, char separator) {
  using namespace byte_masks_detail;
  const Word quotes = kLowBits * static_cast<unsigned char>('"');
  const Word separators = kLowBits * static_cast<unsigned char>(separator);
  const Word lineFeeds = kLowBits * static_cast<unsigned char>('\n');
  const Word carriageReturns = kLowBits * static_cast<unsigned char>('\r');
  ByteMasks masks;
  for (std::size_t w = 0; w < kMaskedBlockBytes / kWordBytes; ++w) {
    Word word = 0;
    std::memcpy(&word, block + w * kWordBytes, kWordBytes);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Byte j of the block is to be byte j from the word's low end.
    word = __builtin_bswap64(word);
#endif
    const unsigned shift = static_cast<unsigned>(w * kWordBytes);
    masks.quote |= gatherHighBits(zeroBytes(word ^ quotes)) << shift;
    masks.separator |= gatherHighBits(zeroBytes(word ^ separators)) << shift;
    masks.lineEnd |= gatherHighBits(zeroBytes(word ^ lineFeeds) |
                                    zeroBytes(word ^ carriageReturns))
                     << shift;
  }
  return masks;
}

// Returns the masks of block[0..kMaskedBlockBytes) for `separator`, with
// the processor's 16-byte compares where the compiler offers them.
inline ByteMasks maskBytes(const char* block, char separator) {
#if defined(__SSE2__)
  constexpr std::size_t kVectorBytes = sizeof(__m128i);
  const __m128i quotes = _mm_set1_epi8('"');
  // Spread from a register: a byte set from memory waits for its store.
  const std::uint64_t separatorWord =
      byte_masks_detail::kLowBits * static_cast<unsigned char>(separator);
  const __m128i separators =
      _mm_set1_epi64x(static_cast<long long>(separatorWord));
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  // The result of a byte compare: one bit a byte, in a 16-bit mask.
  const auto bits = [](__m128i compared) {
    return static_cast<std::uint64_t>(
        static_cast<std::uint16_t>(_mm_movemask_epi8(compared)));
  };
  ByteMasks masks;
  for (std::size_t v = 0; v < kMaskedBlockBytes / kVectorBytes; ++v) {
    __m128i bytes;
    std::memcpy(&bytes, block + v * kVectorBytes, kVectorBytes);
    const unsigned shift = static_cast<unsigned>(v * kVectorBytes);
    masks.quote |= bits(_mm_cmpeq_epi8(bytes, quotes)) << shift;
    masks.separator |= bits(_mm_cmpeq_epi8(bytes, separators)) << shift;
    masks.lineEnd |= bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeeds),
                                       _mm_cmpeq_epi8(bytes, carriageReturns)))
                     << shift;
  }
  return masks;
#else
  return maskBytesPortable(block, separator);
#endif
}

// Returns the prefix parity of `bits`: bit i set when an odd number of the
// bits 0 to i are. Over a mask of quotes, the bits inside quotes, each
// opening quote among them and no closing one.
constexpr std::uint64_t prefixParity(std::uint64_t bits) {
  for (unsigned shift = 1; shift < kMaskBits; shift *= 2) {
    bits ^= bits << shift;
  }
  return bits;
}

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_BYTE_MASKS_HPP_
