#include "extractor/block_clean.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "extractor/byte_masks.h"
#include "extractor/clean_cell.h"
#include "extractor/code_pairs.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define EXTRACTOR_BLOCK_CLEANING 1
#endif

namespace extractor {

#if defined(EXTRACTOR_BLOCK_CLEANING)
namespace {

#define EXTRACTOR_BLOCK_TARGET gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")

// The bytes of a cell of kBlocks mask blocks in vector registers, and their bits: bit k
// for the cell's byte k.
template <std::size_t kBlocks>
struct Blocks {
  static_assert(kBlocks == 1 || kBlocks == 2);
  using Bits = std::conditional_t<kBlocks == 1, std::uint64_t, unsigned __int128>;
  __m512i bytes[kBlocks];

  // The bits of the bytes equal to `byte`.
  [[EXTRACTOR_BLOCK_TARGET]] Bits Equal(unsigned char byte) const {
    const __m512i wanted = _mm512_set1_epi8(static_cast<char>(byte));
    Bits bits = 0;
    for (std::size_t b = 0; b < kBlocks; ++b) {
      bits |= Bits{_mm512_cmpeq_epi8_mask(bytes[b], wanted)} << (64 * b);
    }
    return bits;
  }

  // The bits of the paired code bytes.
  [[EXTRACTOR_BLOCK_TARGET]] Bits Codes() const {
    const __m512i first = _mm512_set1_epi8(static_cast<char>(FIRST_PAIR_CODE));
    const __m512i last = _mm512_set1_epi8(LAST_PAIR_CODE - FIRST_PAIR_CODE);
    Bits bits = 0;
    for (std::size_t b = 0; b < kBlocks; ++b) {
      bits |= Bits{_mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes[b], first), last)} << (64 * b);
    }
    return bits;
  }
};

template <typename Bits>
[[EXTRACTOR_BLOCK_TARGET]] inline std::uint64_t Part(Bits bits, std::size_t block) {
  return static_cast<std::uint64_t>(bits >> (64 * block));
}

template <typename Bits>
[[EXTRACTOR_BLOCK_TARGET]] inline std::size_t PopCount(Bits bits) {
  std::size_t count = 0;
  for (std::size_t b = 0; b < sizeof(Bits) / 8; ++b) count += std::popcount(Part(bits, b));
  return count;
}

template <typename Bits>
[[EXTRACTOR_BLOCK_TARGET]] inline Bits Lowest(Bits bits) {
  return bits & (Bits{0} - bits);
}

// The highest bit set in `bits`, which holds one.
template <typename Bits>
[[EXTRACTOR_BLOCK_TARGET]] inline Bits Highest(Bits bits) {
  std::size_t b = sizeof(Bits) / 8 - 1;
  while (b > 0 && Part(bits, b) == 0) --b;
  return Bits{1} << (64 * b + 63 - static_cast<std::size_t>(std::countl_zero(Part(bits, b))));
}

// All ones when `yes`, else none.
template <typename Bits>
[[EXTRACTOR_BLOCK_TARGET]] inline Bits AllIf(bool yes) {
  return Bits{0} - static_cast<Bits>(yes);
}

// CleanBlockCell for a cell of more than 64 * (kBlocks - 1) bytes.  Bit arithmetic
// throughout, with one branch: a cell's kinds vary too much to predict.
template <std::size_t kBlocks>
[[EXTRACTOR_BLOCK_TARGET]] std::size_t CleanInBlocks(std::string_view raw, char* to) {
  using Bits = typename Blocks<kBlocks>::Bits;
  Blocks<kBlocks> cell;
  for (std::size_t b = 0; b < kBlocks; ++b) {
    cell.bytes[b] = _mm512_loadu_si512(raw.data() + MASK_BLOCK_BYTES * b);
  }
  // The cell's bytes, up to its cut.
  Bits in = kBlocks == 1 ? _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(raw.size()))
                         : ~Bits{0} >> (8 * sizeof(Bits) - raw.size());
  in &= Lowest(cell.Equal(static_cast<unsigned char>(CELL_CUT_BYTE)) & in) - 1;
  // Bytes that send the cell to the other cleanings: a line feed, which becomes several.
  Bits others = cell.Equal(0x0A) & in;
  // The codes taken here, as documents mostly hold them: a lone code byte, which stays, or
  // one or two pairs, each the only two bytes of its code (not the tab's, whose replacement
  // is longer than a byte) with no other code byte between them.  A pair's span is replaced
  // by a blank: the rounds take that one span (see CleanBySurvey).
  const Bits codes = cell.Codes() & in;
  // The first four code bytes in their order, the first in the lowest byte.
  std::uint64_t order = 0;
  for (std::size_t b = kBlocks; b-- > 0;) {
    // The block's first four, after which those of the blocks after it come.
    const auto leading = static_cast<std::uint32_t>(
        _mm512_cvtsi512_si32(_mm512_maskz_compress_epi8(Part(codes, b), cell.bytes[b])));
    order = (order << (8 * std::min(std::popcount(Part(codes, b)), 4))) | leading;
  }
  const std::size_t count = PopCount(codes);
  const auto byteAt = [order](unsigned k) { return (order >> (8 * k)) & 0xFF; };
  const std::uint64_t tab = TAB_PAIR_CODE;
  // In bit arithmetic, not branches: the cells' codes vary too much to predict.
  const auto is = [](bool yes) { return static_cast<unsigned>(yes); };
  const unsigned onePair = is(byteAt(0) == byteAt(1)) & is(byteAt(0) != tab);
  const unsigned twoPairs =
      onePair & is(byteAt(2) == byteAt(3)) & is(byteAt(2) != tab) & is(byteAt(2) != byteAt(0));
  others |= is(count > 1) & ~(is(count == 2) & onePair) & ~(is(count == 4) & twoPairs) & 1u;
  const Bits first = Lowest(codes);
  const Bits second = Lowest(codes ^ first);
  const Bits third = Lowest(codes ^ first ^ second);
  const Bits fourth = codes ^ first ^ second ^ third;
  // From a pair's first to its second, both included (nothing for no pair).
  const Bits paired = AllIf<Bits>(count > 1);
  const Bits openers = (first | third) & paired;
  const Bits dropped = ((second - first) | second | (fourth - third) | fourth) & paired & ~openers;
  // REMOVED_CODE, whose bytes are no code bytes, so it lies outside the spans or inside one
  // whole; an occurrence is dropped whole.  Two that share their DE (taken one of two, left
  // to right) go to the others.
  static_assert(REMOVED_CODE.size() == 8 && REMOVED_CODE.front() == REMOVED_CODE.back());
  constexpr std::size_t kLast = REMOVED_CODE.size() - 1;
  Bits removedBytes = 0;
  // Only where DE is followed by DE seven bytes on, which few cells hold: no compares of the
  // other bytes for the rest.
  const Bits de = cell.Equal(static_cast<unsigned char>(REMOVED_CODE.front()));
  if ((de & (de >> kLast) & (in >> kLast)) != 0) [[unlikely]] {
    Bits removed = de & (de >> kLast) & (in >> kLast);
    for (std::size_t k = 1; k < kLast; ++k) {
      removed &= cell.Equal(static_cast<unsigned char>(REMOVED_CODE[k])) >> k;
    }
    others |= removed & (removed >> kLast);
    for (std::size_t k = 0; k < REMOVED_CODE.size(); ++k) removedBytes |= removed << k;
  }
  if (others != 0) return std::string_view::npos;
  // The byte conversions outside the spans (CR to a blank, the hyphens to "-", 83 and 90
  // dropped, DE outside the removed code kept), the openers as blanks, then the blanks
  // around the text trimmed.
  const Bits outside = in & ~dropped & ~removedBytes;
  const Bits blanks = (cell.Equal(0x0D) & outside) | openers;
  const Bits hyphens = (cell.Equal(0xA9) | cell.Equal(0xAA)) & outside;
  const Bits kept = outside & ~(cell.Equal(0x83) | cell.Equal(0x90));
  Blocks<kBlocks> text;
  for (std::size_t b = 0; b < kBlocks; ++b) {
    text.bytes[b] = _mm512_mask_mov_epi8(
        _mm512_mask_mov_epi8(cell.bytes[b], Part(blanks, b), _mm512_set1_epi8(' ')),
        Part(hyphens, b), _mm512_set1_epi8('-'));
  }
  // From the first byte but a blank to the last, both included; none when all are blanks.
  const Bits words = kept & ~text.Equal(' ');
  const Bits last = Highest(words | 1);
  const Bits written = kept & ((last - Lowest(words)) | last) & AllIf<Bits>(words != 0);
  std::size_t size = 0;
  for (std::size_t b = 0; b < kBlocks; ++b) {
    _mm512_storeu_si512(to + size, _mm512_maskz_compress_epi8(Part(written, b), text.bytes[b]));
    size += static_cast<std::size_t>(std::popcount(Part(written, b)));
  }
  return size;
}

}  // namespace

[[EXTRACTOR_BLOCK_TARGET]] std::size_t WriteTrimmedLine(std::string_view raw, char* to,
                                                        std::size_t& first) {
  const __m512i bytes = _mm512_loadu_si512(raw.data());
  const std::uint64_t words =
      _bzhi_u64(~_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')),
                static_cast<unsigned>(raw.size()));
  // All blanks (or none at all): an empty text from the first byte.
  const std::size_t from = words == 0 ? 0 : static_cast<std::size_t>(std::countr_zero(words));
  const std::size_t size =
      words == 0 ? 0 : 64 - static_cast<std::size_t>(std::countl_zero(words)) - from;
  _mm512_storeu_si512(to, _mm512_loadu_si512(raw.data() + from));
  to[size] = '\r';
  to[size + 1] = '\n';
  first = from;
  return size;
}

bool HasBlockCleaning() {
  // LZCNT is asked of the processor itself: not every compiler's feature test knows it.
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT) != 0;
  return lzcnt && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

std::size_t CleanBlockCell(std::string_view raw, char* to) {
  static_assert(MASK_BLOCK_BYTES == 64 && BLOCK_CLEAN_BYTES == 2 * MASK_BLOCK_BYTES);
  return raw.size() <= MASK_BLOCK_BYTES ? CleanInBlocks<1>(raw, to) : CleanInBlocks<2>(raw, to);
}

#else

bool HasBlockCleaning() {
  return false;
}

std::size_t WriteTrimmedLine(std::string_view, char*, std::size_t& first) {
  first = 0;
  return 0;
}

std::size_t CleanBlockCell(std::string_view, char*) {
  return std::string_view::npos;
}

#endif

}  // namespace extractor
