#include "extractor/cell_plan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "extractor/clean_cell.h"
#include "extractor/code_pairs.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define EXTRACTOR_PLANNED_CLEANING 1
#endif

namespace extractor {

#if defined(EXTRACTOR_PLANNED_CLEANING)
namespace {

#define EXTRACTOR_PLAN_TARGET gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kMaxCodes = 64;
constexpr unsigned kSlots = LAST_PAIR_CODE - FIRST_PAIR_CODE + 1;
static_assert(kMaxCodes < 0x100, "a code's count fits a byte");

// The bits of a block's bytes before offset `count` (0 to 64).
[[EXTRACTOR_PLAN_TARGET]] inline std::uint64_t Below(std::size_t count) {
  return _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count));
}

// Sets the bits of the bytes [from, to] (both included) in the blocks' words.
[[EXTRACTOR_PLAN_TARGET]] inline void SetRange(std::uint64_t* words, std::size_t from,
                                               std::size_t to) {
  const std::size_t last = to / kBlockBytes;
  for (std::size_t b = from / kBlockBytes; b <= last; ++b) {
    const std::size_t start = b * kBlockBytes;
    const std::uint64_t low = from > start ? ~Below(from - start) : ~std::uint64_t{0};
    const std::uint64_t high = b == last ? Below(to - start + 1) : ~std::uint64_t{0};
    words[b] |= low & high;
  }
}

[[EXTRACTOR_PLAN_TARGET]] inline __m512i Byte(unsigned char byte) {
  return _mm512_set1_epi8(static_cast<char>(byte));
}

// The bits of the bytes equal to `byte`.
[[EXTRACTOR_PLAN_TARGET]] inline std::uint64_t Equal(__m512i bytes, unsigned char byte) {
  return _mm512_cmpeq_epi8_mask(bytes, Byte(byte));
}

[[EXTRACTOR_PLAN_TARGET]] inline __m512i BlockAt(std::string_view raw, std::size_t b) {
  return _mm512_loadu_si512(raw.data() + b * kBlockBytes);
}

}  // namespace

[[EXTRACTOR_PLAN_TARGET]] bool PlanCellCleaning(std::string_view raw, CellPlan& plan) {
  if (raw.size() > PLANNED_CELL_BYTES) return false;
  const std::size_t blocks = (raw.size() + kBlockBytes - 1) / kBlockBytes;
  // The cell up to its cut, its code bytes and its DE, which may begin the removed code.
  std::size_t size = raw.size();
  std::size_t used = blocks;
  std::uint64_t codes[CellPlan::kBlocks];
  std::uint64_t des[CellPlan::kBlocks];
  for (std::size_t b = 0; b < blocks; ++b) {
    const __m512i bytes = BlockAt(raw, b);
    std::uint64_t in = b + 1 < blocks ? ~std::uint64_t{0} : Below(raw.size() - b * kBlockBytes);
    const std::uint64_t cuts =
        _mm512_cmpeq_epi8_mask(bytes, Byte(static_cast<unsigned char>(CELL_CUT_BYTE))) & in;
    in &= (cuts & (std::uint64_t{0} - cuts)) - 1;  // all of them when there is no cut
    codes[b] = _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, Byte(FIRST_PAIR_CODE)),
                                      Byte(LAST_PAIR_CODE - FIRST_PAIR_CODE)) &
               in;
    des[b] = _mm512_cmpeq_epi8_mask(bytes, Byte(static_cast<unsigned char>(REMOVED_CODE[0]))) & in;
    if (cuts != 0) {
      size = b * kBlockBytes + static_cast<std::size_t>(std::countr_zero(cuts));
      used = b + 1;
      break;
    }
  }
  // The code bytes in order, and the count of each code, a byte per slot.
  std::size_t at[kMaxCodes];
  std::size_t codeCount = 0;
  std::uint64_t counts = 0;
  for (std::size_t b = 0; b < used; ++b) {
    for (std::uint64_t bits = codes[b]; bits != 0; bits &= bits - 1) {
      if (codeCount == kMaxCodes) return false;
      const std::size_t p = b * kBlockBytes + static_cast<std::size_t>(std::countr_zero(bits));
      at[codeCount++] = p;
      counts += std::uint64_t{1} << (8 * (static_cast<unsigned char>(raw[p]) - FIRST_PAIR_CODE));
    }
  }
  // Each code's bytes: one, which stays, or pairs of one text whose spans hold no other code
  // byte, each span replaced (see CleanBySurvey): so each code byte, in order, is alone of
  // its code or is followed by the other of its pair.
  std::uint64_t spans[CellPlan::kBlocks];
  std::uint64_t removed[CellPlan::kBlocks];
  // Two blocks cleared whatever the size (most cells), with no call to clear them.
  static_assert(CellPlan::kBlocks >= 2);
  for (std::size_t b = 0; b < std::max<std::size_t>(used, 2); ++b) {
    spans[b] = 0;
    removed[b] = 0;
    plan.blanks[b] = 0;
    plan.tabs[b] = 0;
    if (b == 1 && used <= 2) break;
  }
  std::size_t firstStart[kSlots] = {};
  std::size_t firstSize[kSlots] = {};
  for (std::size_t i = 0; i < codeCount;) {
    const std::size_t opener = at[i];
    const char code = raw[opener];
    const unsigned slot = static_cast<unsigned char>(code) - FIRST_PAIR_CODE;
    const unsigned count = static_cast<unsigned>(counts >> (8 * slot)) & 0xFF;
    if (count == 1) {
      ++i;
      continue;
    }
    if (count % 2 != 0 || i + 1 == codeCount || raw[at[i + 1]] != code) return false;
    const std::size_t closer = at[i + 1];
    const std::size_t spanSize = closer - opener + 1;
    if (count > 2) {
      if (firstSize[slot] == 0) {
        firstStart[slot] = opener;
        firstSize[slot] = spanSize;
      } else if (raw.substr(opener, spanSize) != raw.substr(firstStart[slot], firstSize[slot])) {
        return false;  // pairs of other texts: the rounds take them in another order
      }
    }
    SetRange(spans, opener, closer);
    // A tab pair's opener becomes its escape, any other's a blank.
    std::uint64_t* const openers =
        static_cast<unsigned char>(code) == TAB_PAIR_CODE ? plan.tabs : plan.blanks;
    openers[opener / kBlockBytes] |= std::uint64_t{1} << (opener % kBlockBytes);
    i += 2;
  }
  // The removed code outside the spans (it holds no code byte, so it lies outside them or
  // inside one whole), left to right, without overlap.
  for (std::size_t b = 0, from = 0; b < used; ++b) {
    for (std::uint64_t bits = des[b] & ~spans[b]; bits != 0; bits &= bits - 1) {
      const std::size_t p = b * kBlockBytes + static_cast<std::size_t>(std::countr_zero(bits));
      if (p < from || raw.substr(0, size).substr(p, REMOVED_CODE.size()) != REMOVED_CODE) continue;
      SetRange(removed, p, p + REMOVED_CODE.size() - 1);
      from = p + REMOVED_CODE.size();
    }
  }
  // The conversions outside the spans and the removed codes; the words (bytes written but
  // blanks, and escapes), between the first and the last of which the text lies.
  std::size_t firstWord = std::string_view::npos;
  std::size_t lastWord = 0;
  for (std::size_t b = 0; b < used; ++b) {
    const __m512i bytes = BlockAt(raw, b);
    const std::size_t start = b * kBlockBytes;
    const std::uint64_t in = size - start >= kBlockBytes ? ~std::uint64_t{0} : Below(size - start);
    const std::uint64_t outside = in & ~spans[b] & ~removed[b];
    const std::uint64_t lineFeeds = Equal(bytes, 0x0A) & outside;
    const std::uint64_t openers = plan.blanks[b];
    plan.blanks[b] = ((Equal(bytes, ' ') | Equal(bytes, 0x0D)) & outside) | openers;
    plan.hyphens[b] = (Equal(bytes, 0xA9) | Equal(bytes, 0xAA)) & outside;
    plan.written[b] = (outside & ~lineFeeds & ~(Equal(bytes, 0x83) | Equal(bytes, 0x90))) | openers;
    plan.escapes[b] = lineFeeds | plan.tabs[b];
    const std::uint64_t words = (plan.written[b] & ~plan.blanks[b]) | plan.escapes[b];
    if (words == 0) continue;
    if (firstWord == std::string_view::npos) {
      firstWord = start + static_cast<std::size_t>(std::countr_zero(words));
    }
    lastWord = start + 63 - static_cast<std::size_t>(std::countl_zero(words));
  }
  plan.size = 0;
  plan.lineBreak = false;
  if (firstWord == std::string_view::npos) {
    plan.firstBlock = plan.lastBlock = 0;
    return true;
  }
  plan.firstBlock = firstWord / kBlockBytes;
  plan.lastBlock = lastWord / kBlockBytes + 1;
  plan.written[plan.firstBlock] &= ~Below(firstWord % kBlockBytes);
  plan.written[plan.lastBlock - 1] &= Below(lastWord % kBlockBytes + 1);
  for (std::size_t b = plan.firstBlock; b < plan.lastBlock; ++b) {
    const auto lineFeeds = static_cast<std::size_t>(std::popcount(plan.escapes[b] & ~plan.tabs[b]));
    plan.size += static_cast<std::size_t>(std::popcount(plan.written[b])) +
                 LINE_BREAK_ESCAPE.size() * lineFeeds +
                 TAB_ESCAPE.size() * static_cast<std::size_t>(std::popcount(plan.tabs[b]));
    plan.lineBreak = plan.lineBreak || lineFeeds != 0;
  }
  return true;
}

[[EXTRACTOR_PLAN_TARGET]] void WritePlannedCell(std::string_view raw, const CellPlan& plan,
                                                char* to) {
  std::size_t size = 0;
  for (std::size_t b = plan.firstBlock; b < plan.lastBlock; ++b) {
    const __m512i text =
        _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(BlockAt(raw, b), plan.blanks[b], Byte(' ')),
                             plan.hyphens[b], Byte('-'));
    std::uint64_t written = plan.written[b];
    for (std::uint64_t escapes = plan.escapes[b]; escapes != 0; escapes &= escapes - 1) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(escapes));
      const std::uint64_t before = _bzhi_u64(written, k);
      _mm512_storeu_si512(to + size, _mm512_maskz_compress_epi8(before, text));
      size += static_cast<std::size_t>(std::popcount(before));
      written ^= before;
      const std::string_view escape = (plan.tabs[b] >> k) & 1 ? TAB_ESCAPE : LINE_BREAK_ESCAPE;
      std::memcpy(to + size, escape.data(), escape.size());
      size += escape.size();
    }
    _mm512_storeu_si512(to + size, _mm512_maskz_compress_epi8(written, text));
    size += static_cast<std::size_t>(std::popcount(written));
  }
}

#else

bool PlanCellCleaning(std::string_view, CellPlan&) {
  return false;
}

void WritePlannedCell(std::string_view, const CellPlan&, char*) {}

#endif

}  // namespace extractor
