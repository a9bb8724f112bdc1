#include "extractor/byte_masks.h"

#include <cstring>

#include "extractor/cell_markers.h"
#include "extractor/leading_codes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define EXTRACTOR_AVX2_MASKS 1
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

CleaningKinds CleaningBlockPortable(const char* block) {
  CleaningKinds kinds;
  for (std::size_t k = 0; k < MASK_BLOCK_BYTES; ++k) {
    const auto byte = static_cast<unsigned char>(block[k]);
    const std::uint64_t bit = std::uint64_t{1} << k;
    switch (byte) {
      case 0x0A:
        kinds.lineFeeds |= bit;
        kinds.converted |= bit;
        break;
      case 0x0D:
      case 0x83:
      case 0x90:
      case 0xA9:
      case 0xAA:
      case 0xDE:
        kinds.converted |= bit;
        break;
      case 0xD4:
        kinds.cuts |= bit;
        break;
      default:
        if (byte >= 0xC1 && byte <= 0xC6) kinds.codes |= bit;
        break;
    }
  }
  return kinds;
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

// The masks of `bytes` into masks[0...], the kinds of each block from `kindsOf`.  Inlined
// into each caller, so that a caller built for more instructions inlines a `kindsOf` built
// for them.
template <ByteKinds (*kindsOf)(const char*)>
[[gnu::always_inline]] inline void MaskWith(std::string_view bytes, std::span<BlockMasks> masks) {
  ByteKinds before;  // of the block before the first: none
  std::size_t k = 0;
  for (std::size_t at = 0; at < bytes.size(); at += MASK_BLOCK_BYTES, ++k) {
    ByteKinds kinds;
    if (bytes.size() - at >= MASK_BLOCK_BYTES) {
      kinds = kindsOf(bytes.data() + at);
    } else {
      // The last bytes, followed by bytes of no kind.
      char last[MASK_BLOCK_BYTES];
      std::memset(last, 'x', sizeof last);
      std::memcpy(last, bytes.data() + at, bytes.size() - at);
      kinds = kindsOf(last);
    }
    masks[k] = {MarkerEnds(kinds, before), kinds.endBytes, kinds.marked, kinds.backslashes};
    before = kinds;
  }
  masks[k] = BlockMasks{};
}

#if defined(EXTRACTOR_AVX2_MASKS)
// The flags of 32 bytes as bits, from bit `shift` on.
[[gnu::target("avx2")]] inline std::uint64_t Bits32(__m256i flags, unsigned shift) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(flags)))
         << shift;
}

[[gnu::target("avx2")]] inline ByteKinds KindsOfAvx2(const char* block) {
  const __m256i end = _mm256_set1_epi8(CELL_END_BYTE);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i backslash = _mm256_set1_epi8('\\');
  // Compared as signed bytes, 80-FF are below zero.
  const __m256i markedBelow = _mm256_set1_epi8(static_cast<char>(MARKED_BELOW));
  ByteKinds kinds;
  for (unsigned shift = 0; shift < MASK_BLOCK_BYTES; shift += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + shift));
    kinds.endBytes |= Bits32(_mm256_cmpeq_epi8(bytes, end), shift);
    kinds.zeros |= Bits32(_mm256_cmpeq_epi8(bytes, zero), shift);
    kinds.marked |= Bits32(_mm256_cmpgt_epi8(markedBelow, bytes), shift);
    kinds.backslashes |= Bits32(_mm256_cmpeq_epi8(bytes, backslash), shift);
  }
  return kinds;
}

[[gnu::target("avx2")]] void MaskBytesAvx2(std::string_view bytes, std::span<BlockMasks> masks) {
  MaskWith<KindsOfAvx2>(bytes, masks);
}

bool HasAvx2() {
  return __builtin_cpu_supports("avx2");
}

#define EXTRACTOR_AVX512_TARGET gnu::target("avx512f,avx512bw")

// KindsOfAvx2 in one 64-byte register, the comparisons giving the bits themselves.
[[EXTRACTOR_AVX512_TARGET]] inline ByteKinds KindsOfAvx512(const char* block) {
  const __m512i bytes = _mm512_loadu_si512(block);
  ByteKinds kinds;
  kinds.endBytes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(CELL_END_BYTE));
  kinds.zeros = _mm512_testn_epi8_mask(bytes, bytes);
  // Compared as signed bytes, 80-FF are below zero.
  kinds.marked = _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(MARKED_BELOW)));
  kinds.backslashes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\'));
  return kinds;
}

[[EXTRACTOR_AVX512_TARGET]] void MaskBytesAvx512(std::string_view bytes,
                                                 std::span<BlockMasks> masks) {
  MaskWith<KindsOfAvx512>(bytes, masks);
}

bool HasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

// The cleaning's bytes sorted into eight groups, one bit each, by two table lookups: a
// byte is in the groups of both its high half's entry and its low half's.  Each group is
// one high half with the low halves it takes, so no other byte falls in one.
enum : std::uint8_t {
  kGroupLineFeed = 1,   // 0A
  kGroupReturn = 2,     // 0D
  kGroup83 = 4,         // 83
  kGroup90 = 8,         // 90
  kGroupHyphens = 16,   // A9 AA
  kGroupCodes = 32,     // C1-C6
  kGroupCut = 64,       // D4
  kGroupRemoved = 128,  // DE
};

[[gnu::target("avx2")]] inline std::uint64_t GroupBits(__m256i groups, std::uint8_t wanted,
                                                       unsigned shift) {
  const __m256i in = _mm256_and_si256(groups, _mm256_set1_epi8(static_cast<char>(wanted)));
  const __m256i none = _mm256_cmpeq_epi8(in, _mm256_setzero_si256());
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(~_mm256_movemask_epi8(none)))
         << shift;
}

[[gnu::target("avx2")]] CleaningKinds CleaningBlockAvx2(const char* block) {
  constexpr auto c = [](unsigned groups) { return static_cast<char>(groups); };
  // By the high half of a byte, and by its low half (the table is repeated per 16 bytes).
  const __m256i byHigh = _mm256_setr_epi8(
      c(kGroupLineFeed | kGroupReturn), 0, 0, 0, 0, 0, 0, 0, c(kGroup83), c(kGroup90),
      c(kGroupHyphens), 0, c(kGroupCodes), c(kGroupCut | kGroupRemoved), 0, 0,
      c(kGroupLineFeed | kGroupReturn), 0, 0, 0, 0, 0, 0, 0, c(kGroup83), c(kGroup90),
      c(kGroupHyphens), 0, c(kGroupCodes), c(kGroupCut | kGroupRemoved), 0, 0);
  const __m256i byLow = _mm256_setr_epi8(
      c(kGroup90), c(kGroupCodes), c(kGroupCodes), c(kGroup83 | kGroupCodes),
      c(kGroupCodes | kGroupCut), c(kGroupCodes), c(kGroupCodes), 0, 0, c(kGroupHyphens),
      c(kGroupLineFeed | kGroupHyphens), 0, 0, c(kGroupReturn), c(kGroupRemoved), 0, c(kGroup90),
      c(kGroupCodes), c(kGroupCodes), c(kGroup83 | kGroupCodes), c(kGroupCodes | kGroupCut),
      c(kGroupCodes), c(kGroupCodes), 0, 0, c(kGroupHyphens), c(kGroupLineFeed | kGroupHyphens), 0,
      0, c(kGroupReturn), c(kGroupRemoved), 0);
  const __m256i lowHalf = _mm256_set1_epi8(0x0F);
  CleaningKinds kinds;
  for (unsigned shift = 0; shift < MASK_BLOCK_BYTES; shift += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + shift));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowHalf);
    const __m256i groups =
        _mm256_and_si256(_mm256_shuffle_epi8(byHigh, high),
                         _mm256_shuffle_epi8(byLow, _mm256_and_si256(bytes, lowHalf)));
    kinds.lineFeeds |= GroupBits(groups, kGroupLineFeed, shift);
    kinds.converted |= GroupBits(
        groups, kGroupLineFeed | kGroupReturn | kGroup83 | kGroup90 | kGroupHyphens | kGroupRemoved,
        shift);
    kinds.codes |= GroupBits(groups, kGroupCodes, shift);
    kinds.cuts |= GroupBits(groups, kGroupCut, shift);
  }
  return kinds;
}
#endif

}  // namespace

ByteKinds MaskBlock(const char* block) {
  return KindsOf(block);
}

ByteKinds MaskBlockWide(const char* block) {
#if defined(EXTRACTOR_AVX2_MASKS)
  if (HasAvx512()) return KindsOfAvx512(block);
  if (HasAvx2()) return KindsOfAvx2(block);
#endif
  return KindsOf(block);
}

CleaningKinds CleaningBlock(const char* block) {
#if defined(EXTRACTOR_AVX2_MASKS)
  if (HasAvx2()) return CleaningBlockAvx2(block);
#endif
  return CleaningBlockPortable(block);
}

std::uint64_t CodeLeadBits(const char* block) {
  return LeadsOf(block);
}

void MaskBytes(std::string_view bytes, std::span<BlockMasks> masks) {
#if defined(EXTRACTOR_AVX2_MASKS)
  if (HasAvx512()) return MaskBytesAvx512(bytes, masks);
  if (HasAvx2()) return MaskBytesAvx2(bytes, masks);
#endif
  MaskWith<KindsOf>(bytes, masks);
}

}  // namespace extractor
