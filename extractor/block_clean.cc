#include "extractor/block_clean.h"

#include <bit>
#include <cstdint>

#include "extractor/byte_masks.h"
#include "extractor/clean_cell.h"
#include "extractor/code_pairs.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define EXTRACTOR_BLOCK_CLEANING 1
#endif

namespace extractor {

#if defined(EXTRACTOR_BLOCK_CLEANING)
namespace {

#define EXTRACTOR_BLOCK_TARGET gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")

// The bits of the bytes of `bytes` equal to `byte`.
[[EXTRACTOR_BLOCK_TARGET]] inline std::uint64_t Equal(__m512i bytes, unsigned char byte) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(byte)));
}

}  // namespace

bool HasBlockCleaning() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

[[EXTRACTOR_BLOCK_TARGET]] std::size_t CleanBlockCell(std::string_view raw, char* to) {
  static_assert(MASK_BLOCK_BYTES == 64 && SHORT_CELL_BYTES >= MASK_BLOCK_BYTES);
  // Bit arithmetic throughout, with one branch: a cell's kinds vary too much to predict.
  const __m512i bytes = _mm512_loadu_si512(raw.data());
  // The cell's bytes, up to its cut.
  std::uint64_t cell = raw.empty() ? 0 : LowBits(raw.size());
  const std::uint64_t cuts = Equal(bytes, static_cast<unsigned char>(CELL_CUT_BYTE)) & cell;
  cell &= (cuts & (0 - cuts)) - 1;
  // Bytes that send the cell to the other cleanings.  A line feed becomes several bytes, and
  // DE may begin REMOVED_CODE.
  std::uint64_t others =
      (Equal(bytes, 0x0A) | Equal(bytes, static_cast<unsigned char>(REMOVED_CODE[0]))) & cell;
  // The codes taken here, as documents mostly hold them: a lone code byte, which stays, or
  // one or two pairs, each the only two bytes of its code (not the tab's, whose replacement
  // is longer than a byte) with no other code byte between them.  A pair's span is replaced
  // by a blank: the rounds take that one span (see CleanBySurvey).
  const std::uint64_t codes =
      _mm512_cmple_epu8_mask(
          _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(FIRST_PAIR_CODE))),
          _mm512_set1_epi8(LAST_PAIR_CODE - FIRST_PAIR_CODE)) &
      cell;
  // The first four code bytes in their order, the first in the lowest byte.
  const auto order =
      static_cast<std::uint32_t>(_mm512_cvtsi512_si32(_mm512_maskz_compress_epi8(codes, bytes)));
  const int count = std::popcount(codes);
  const auto byteAt = [order](unsigned k) { return (order >> (8 * k)) & 0xFF; };
  const std::uint32_t tab = TAB_PAIR_CODE;
  const bool onePair = byteAt(0) == byteAt(1) && byteAt(0) != tab;
  const bool twoPairs =
      onePair && byteAt(2) == byteAt(3) && byteAt(2) != tab && byteAt(2) != byteAt(0);
  others |= static_cast<std::uint64_t>(count > 1 && !(count == 2 && onePair) &&
                                       !(count == 4 && twoPairs));
  const std::uint64_t first = codes & (0 - codes);
  const std::uint64_t second = (codes ^ first) & (0 - (codes ^ first));
  const std::uint64_t rest = codes ^ first ^ second;
  const std::uint64_t third = rest & (0 - rest);
  const std::uint64_t fourth = rest ^ third;
  // From a pair's first to its second, both included (nothing for no pair); a lone code
  // byte stays.
  const std::uint64_t paired = 0 - static_cast<std::uint64_t>(count > 1);
  const std::uint64_t openers = (first | third) & paired;
  const std::uint64_t dropped =
      ((second - first) | second | (fourth - third) | fourth) & paired & ~openers;
  if (others != 0) return std::string_view::npos;
  // The byte conversions outside the spans (CR to a blank, the hyphens to "-", 83 and 90
  // dropped), the openers as blanks, then the blanks around the text trimmed.
  const std::uint64_t outside = cell & ~dropped;
  const std::uint64_t blanks = (Equal(bytes, 0x0D) & outside) | openers;
  const std::uint64_t hyphens = (Equal(bytes, 0xA9) | Equal(bytes, 0xAA)) & outside;
  const std::uint64_t kept = outside & ~(Equal(bytes, 0x83) | Equal(bytes, 0x90));
  const __m512i text = _mm512_mask_mov_epi8(
      _mm512_mask_mov_epi8(bytes, blanks, _mm512_set1_epi8(' ')), hyphens, _mm512_set1_epi8('-'));
  const std::uint64_t words = kept & ~Equal(text, ' ');
  const std::uint64_t from = words & (0 - words);
  const std::uint64_t through = std::uint64_t{1} << (63 - std::countl_zero(words | 1));
  const std::uint64_t any = 0 - static_cast<std::uint64_t>(words != 0);
  const std::uint64_t written = kept & ((through - from) | through) & any;
  _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(written, text));
  return static_cast<std::size_t>(std::popcount(written));
}

#else

bool HasBlockCleaning() {
  return false;
}

std::size_t CleanBlockCell(std::string_view, char*) {
  return std::string_view::npos;
}

#endif

}  // namespace extractor
