#include "extractor/byte_masks.h"

#include <cstring>

#include "extractor/cell_markers.h"
#include "extractor/leading_codes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace extractor {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = kOnes * 0x80;
constexpr std::uint64_t kLow = ~kHigh;

// The high bit of each zero byte of `word`: adding 7F to a byte's low seven bits sets its
// high bit unless they are zero, and never carries into the next byte.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return ~(((word & kLow) + kLow) | word) & kHigh;
}

// The high bit of each byte of `word` equal to `byte`.
constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
  return ZeroBytes(word ^ (kOnes * byte));
}

// The high bit of each marked byte: adding 80 - MARKED_BELOW to the low seven bits sets the
// high bit from MARKED_BELOW up.
constexpr std::uint64_t MarkedBytes(std::uint64_t word) {
  return (word | ~((word & kLow) + kOnes * (0x80 - MARKED_BELOW))) & kHigh;
}

// The high bits of the eight bytes as eight bits, byte k's as bit k.
constexpr std::uint64_t Gather(std::uint64_t highBits) {
  return ((highBits >> 7) * 0x0102040810204080ULL) >> 56;
}

// The eight bytes at `bytes`, the first in the lowest bits.
std::uint64_t EightAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

static_assert(CELL_START_MARKER.back() == CELL_END_BYTE && CELL_START_MARKER.size() <= 64);

// The bytes before a marker's end byte that are zeros, as bits by their distance before it.
constexpr std::uint64_t kMarkerZeros = [] {
  std::uint64_t zeros = 0;
  for (std::size_t back = 1; back < CELL_START_MARKER.size(); ++back) {
    if (CELL_START_MARKER[CELL_START_MARKER.size() - 1 - back] == '\0') zeros |= 1u << back;
  }
  return zeros;
}();

// The likely marker ends in a block of kinds `kinds`, after a block of kinds `before`: end
// bytes with zeros where the marker has them.
constexpr std::uint64_t MarkerEnds(const ByteKinds& kinds, const ByteKinds& before) {
  std::uint64_t ends = kinds.endBytes;
  for (unsigned back = 1; back < CELL_START_MARKER.size(); ++back) {
    // Bit p: the byte `back` before byte p, in this block or the one before.
    if ((kMarkerZeros >> back) & 1) ends &= (kinds.zeros << back) | (before.zeros >> (64 - back));
  }
  return ends;
}

}  // namespace

std::uint64_t CodeLeadBitsPortable(const char* block) {
  // A byte from the first lead up: its high bit set, and adding 30h to its low seven bits
  // (50h up) sets bit 7 of those.
  constexpr std::uint64_t kFromLead = kOnes * (0x80 - (FIRST_CODE_LEAD & 0x7F));
  std::uint64_t leads = 0;
  for (std::size_t k = 0; k < MASK_BLOCK_BYTES / 8; ++k) {
    const std::uint64_t word = EightAt(block + 8 * k);
    const std::uint64_t high = ((word & kLow) + kFromLead) & word & kHigh;
    const std::uint64_t others = BytesEqual(word, static_cast<unsigned char>(CELL_END_BYTE)) |
                                 BytesEqual(word, static_cast<unsigned char>(LAST_CODE_LEAD + 1));
    leads |= Gather(high & ~others) << (8 * k);
  }
  return leads;
}

ByteKinds MaskBlockPortable(const char* block) {
  ByteKinds kinds;
  for (std::size_t k = 0; k < MASK_BLOCK_BYTES / 8; ++k) {
    const std::uint64_t word = EightAt(block + 8 * k);
    const unsigned shift = static_cast<unsigned>(8 * k);
    kinds.endBytes |= Gather(BytesEqual(word, static_cast<unsigned char>(CELL_END_BYTE))) << shift;
    kinds.zeros |= Gather(ZeroBytes(word)) << shift;
    kinds.marked |= Gather(MarkedBytes(word)) << shift;
    kinds.backslashes |= Gather(BytesEqual(word, '\\')) << shift;
  }
  return kinds;
}

namespace {

#if defined(__SSE2__)
ByteKinds KindsOf(const char* block) {
  const __m128i end = _mm_set1_epi8(CELL_END_BYTE);
  const __m128i zero = _mm_setzero_si128();
  const __m128i backslash = _mm_set1_epi8('\\');
  // Compared as signed bytes, 80-FF are below zero.
  const __m128i markedBelow = _mm_set1_epi8(static_cast<char>(MARKED_BELOW));
  ByteKinds kinds;
  for (std::size_t k = 0; k < MASK_BLOCK_BYTES / 16; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    const unsigned shift = static_cast<unsigned>(16 * k);
    const auto bits = [shift](__m128i flags) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(flags)))
             << shift;
    };
    kinds.endBytes |= bits(_mm_cmpeq_epi8(bytes, end));
    kinds.zeros |= bits(_mm_cmpeq_epi8(bytes, zero));
    kinds.marked |= bits(_mm_cmplt_epi8(bytes, markedBelow));
    kinds.backslashes |= bits(_mm_cmpeq_epi8(bytes, backslash));
  }
  return kinds;
}

std::uint64_t LeadsOf(const char* block) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(FIRST_CODE_LEAD));
  const __m128i end = _mm_set1_epi8(CELL_END_BYTE);
  const __m128i above = _mm_set1_epi8(static_cast<char>(LAST_CODE_LEAD + 1));
  std::uint64_t leads = 0;
  for (std::size_t k = 0; k < MASK_BLOCK_BYTES / 16; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    // From the first lead up: the unsigned maximum is the byte itself.
    const __m128i from = _mm_cmpeq_epi8(_mm_max_epu8(bytes, first), bytes);
    const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(bytes, end), _mm_cmpeq_epi8(bytes, above));
    leads |= static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(others, from))))
             << (16 * k);
  }
  return leads;
}
#else
ByteKinds KindsOf(const char* block) {
  return MaskBlockPortable(block);
}

std::uint64_t LeadsOf(const char* block) {
  return CodeLeadBitsPortable(block);
}
#endif

}  // namespace

ByteKinds MaskBlock(const char* block) {
  return KindsOf(block);
}

std::uint64_t CodeLeadBits(const char* block) {
  return LeadsOf(block);
}

void MaskBytes(std::string_view bytes, std::span<BlockMasks> masks) {
  ByteKinds before;  // of the block before the first: none
  std::size_t k = 0;
  for (std::size_t at = 0; at < bytes.size(); at += MASK_BLOCK_BYTES, ++k) {
    ByteKinds kinds;
    if (bytes.size() - at >= MASK_BLOCK_BYTES) {
      kinds = KindsOf(bytes.data() + at);
    } else {
      // The last bytes, followed by bytes of no kind.
      char last[MASK_BLOCK_BYTES];
      std::memset(last, 'x', sizeof last);
      std::memcpy(last, bytes.data() + at, bytes.size() - at);
      kinds = KindsOf(last);
    }
    masks[k] = {MarkerEnds(kinds, before), kinds.endBytes, kinds.marked, kinds.backslashes};
    before = kinds;
  }
  masks[k] = BlockMasks{};
}

}  // namespace extractor
