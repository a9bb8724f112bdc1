#include "common/strings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace common {
namespace {

// The upper-case partner of every byte.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 'A');
  constexpr unsigned char pairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
      {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
      {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
      {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
      {0xE7, 0xE8}, {0xEC, 0xED}};
  for (const auto& p : pairs) t[p[0]] = p[1];
  return t;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Up to this length the library's search is used: its cost is at most this many
// comparisons per byte.  Longer searches go through the prefix table, linear whatever the
// text.
constexpr std::size_t kShortSearch = 16;

// table[i]: the length of the longest proper prefix of search[0..i] that is also its suffix.
std::vector<std::size_t> PrefixTable(std::string_view search) {
  std::vector<std::size_t> table(search.size(), 0);
  std::size_t k = 0;
  for (std::size_t i = 1; i < search.size(); ++i) {
    while (k > 0 && search[i] != search[k]) k = table[k - 1];
    if (search[i] == search[k]) ++k;
    table[i] = k;
  }
  return table;
}

// The first occurrence of a non-empty `search` at or after `from`, in linear time.
std::size_t KmpFind(std::string_view text, std::string_view search,
                    const std::vector<std::size_t>& table, std::size_t from) {
  std::size_t k = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    while (k > 0 && text[i] != search[k]) k = table[k - 1];
    if (text[i] == search[k]) ++k;
    if (k == search.size()) return i + 1 - k;
  }
  return std::string_view::npos;
}

// Finds successive occurrences of one search text, building its prefix table once.
struct Finder {
  explicit Finder(std::string_view s) : search(s) {
    if (search.size() > kShortSearch) table = PrefixTable(search);
  }
  std::size_t Find(std::string_view text, std::size_t from) const {
    if (search.size() <= kShortSearch) return text.find(search, from);
    return KmpFind(text, search, table, from);
  }
  std::string_view search;
  std::vector<std::size_t> table;
};

// A word of `Word` with every byte `c`.
template <typename Word>
constexpr Word Broadcast(char c) {
  return static_cast<Word>(static_cast<Word>(~Word{0}) / 0xFF * static_cast<unsigned char>(c));
}

// The high bit of every byte of `word` that equals `a`, `b` or `c`, exactly (no carry
// crosses a byte).
template <typename Word>
Word MatchingBytes(Word word, char a, char b, char c) {
  constexpr Word low7 = Broadcast<Word>(0x7F);
  auto zeroBytes = [](Word t) { return static_cast<Word>(~(((t & low7) + low7) | t | low7)); };
  return static_cast<Word>(zeroBytes(word ^ Broadcast<Word>(a)) |
                           zeroBytes(word ^ Broadcast<Word>(b)) |
                           zeroBytes(word ^ Broadcast<Word>(c)));
}

// SpanWithout of a text of sizeof(Word) to 2 * sizeof(Word) bytes, on a little-endian
// machine: its first and its last word.
template <typename Word>
std::size_t SpanWithoutInWords(std::string_view text, char a, char b, char c) {
  constexpr std::size_t size = sizeof(Word);
  Word first;
  Word last;
  std::memcpy(&first, text.data(), size);
  std::memcpy(&last, text.data() + text.size() - size, size);
  if (const Word hits = MatchingBytes(first, a, b, c); hits != 0) {
    return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  }
  const Word hits = MatchingBytes(last, a, b, c);
  if (hits == 0) return text.size();
  return text.size() - size + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
}

#if defined(__SSE2__)
// SpanWithout of a text of sizeof(Half) to 2 * sizeof(Half) bytes: its first and its last
// sizeof(Half) bytes, which overlap, in the two halves of one register, one compare for
// the texts of most cells.
template <typename Half>
std::size_t SpanWithoutInHalves(std::string_view text, char a, char b, char c) {
  constexpr std::size_t half = sizeof(Half);
  const std::size_t n = text.size();
  Half first;
  Half last;
  std::memcpy(&first, text.data(), half);
  std::memcpy(&last, text.data() + n - half, half);
  const __m128i block = _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first));
  const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(a)),
                                                 _mm_cmpeq_epi8(block, _mm_set1_epi8(b))),
                                    _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
  // Only the bytes loaded: a shorter half leaves zeros above it.
  constexpr unsigned wanted = (1u << half) - 1;
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
  if ((mask & wanted) != 0) return static_cast<std::size_t>(std::countr_zero(mask & wanted));
  const unsigned later = (mask >> 8) & wanted;
  return later == 0 ? n : n - half + static_cast<std::size_t>(std::countr_zero(later));
}
#endif

}  // namespace

std::size_t SpanWithout(std::string_view text, char a, char b, char c) {
  const std::size_t n = text.size();
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    // The bits of the bytes at `at`..`at` + 15 that match.
    auto matches = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      const __m128i hits =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, va), _mm_cmpeq_epi8(block, vb)),
                       _mm_cmpeq_epi8(block, vc));
      return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      if (const unsigned mask = matches(i); mask != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(mask));
      }
    }
    if (i == n) return n;
    // The last block overlaps bytes already looked at, which hold no match.
    const unsigned mask = matches(n - 16);
    return mask == 0 ? n : n - 16 + static_cast<std::size_t>(std::countr_zero(mask));
  }
  if (n >= 8) return SpanWithoutInHalves<std::uint64_t>(text, a, b, c);
  if (n >= 4) return SpanWithoutInHalves<std::uint32_t>(text, a, b, c);
#endif
  return SpanWithoutPortable(text, a, b, c);
}

std::size_t SpanWithoutPortable(std::string_view text, char a, char b, char c) {
  const std::size_t n = text.size();
  if constexpr (std::endian::native == std::endian::little) {
    // Short texts (most cells) as two words that overlap, so that no byte is read twice
    // in a loop; longer ones a word at a time.
    if (n >= 4 && n < 8) return SpanWithoutInWords<std::uint32_t>(text, a, b, c);
    if (n >= 8 && n <= 16) return SpanWithoutInWords<std::uint64_t>(text, a, b, c);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (const std::uint64_t hits = MatchingBytes(word, a, b, c); hits != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      }
    }
    // The last 8 to 15 bytes, of which those looked at hold no match.
    if (n >= 8) return i + SpanWithoutInWords<std::uint64_t>(text.substr(i), a, b, c);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const char x = text[i];
    if (x == a || x == b || x == c) return i;
  }
  return n;
}

std::size_t LastBlankBefore(std::string_view text, std::size_t end) {
#if defined(__SSE2__)
  // Blocks of 16 read backwards from `end`; the first one, when `end` is not a multiple of
  // 16 from the start, overlaps the next and keeps only its bits below `end`.
  if (text.size() >= 16) {
    const __m128i blanks = _mm_set1_epi8(' ');
    while (end > 0) {
      const std::size_t start = end >= 16 ? end - 16 : 0;
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + start));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, blanks)));
      if (end < 16) mask &= (1u << end) - 1;
      if (mask != 0) return start + 31 - static_cast<std::size_t>(std::countl_zero(mask));
      end = start;
    }
    return std::string_view::npos;
  }
#endif
  return text.substr(0, end).rfind(' ');
}

void PairFinder::Load(std::size_t window) {
  window_ = window;
  const std::size_t n = text_.size();
  const char* base = text_.data();
  std::uint64_t a = 0;
  std::uint64_t b = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a_);
  const __m128i vb = _mm_set1_epi8(b_);
  for (unsigned block = 0; block < 4; ++block) {
    const std::size_t start = window + 16 * block;
    if (start >= n) break;
    // A block cut by the end is read as the last 16 bytes of the text, its bits moved down
    // to where the block begins; only a text shorter than 16 bytes is copied.
    const char* from = base + start;
    unsigned shift = 0;
    char room[16];
    if (n - start < 16) {
      if (n >= 16) {
        from = base + n - 16;
        shift = static_cast<unsigned>(16 - (n - start));
      } else {
        std::memset(room, 0, sizeof room);
        std::memcpy(room, from, n - start);
        from = room;
      }
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    std::uint64_t hitsA = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, va)));
    std::uint64_t hitsB = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vb)));
    if (from == room) {
      const std::uint64_t inside = (std::uint64_t{1} << (n - start)) - 1;
      hitsA &= inside;
      hitsB &= inside;
    }
    a |= (hitsA >> shift) << (16 * block);
    b |= (hitsB >> shift) << (16 * block);
  }
#else
  const std::size_t size = std::min<std::size_t>(64, n - window);
  for (std::size_t i = 0; i < size; ++i) {
    a |= static_cast<std::uint64_t>(base[window + i] == a_) << i;
    b |= static_cast<std::uint64_t>(base[window + i] == b_) << i;
  }
#endif
  masksA_ = a;
  masksB_ = b;
}

std::size_t FindText(std::string_view text, std::string_view search, std::size_t from) {
  if (search.size() <= kShortSearch) return text.find(search, from);
  return KmpFind(text, search, PrefixTable(search), from);
}

ReplaceResult REPLACST(std::string& text, std::string_view search, std::string_view replacement) {
  ReplaceResult result;
  if (search.empty()) {
    result.emptySearch = true;
    return result;
  }
  if (search == replacement) return result;
  const Finder finder(search);
  std::size_t p = finder.Find(text, 0);
  if (p == std::string::npos) return result;
  // Searching resumes right after each inserted replacement, so in the given text the
  // occurrences are found left to right without overlap, and an occurrence formed across
  // a replacement's end is never met: the text after it is unchanged input.  One pass
  // over the input therefore gives the same result.
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (p != std::string::npos) {
    out.append(text, from, p - from);
    out.append(replacement);
    from = p + search.size();
    p = finder.Find(text, from);
  }
  out.append(text, from, std::string::npos);
  text.swap(out);
  result.replaced = true;
  return result;
}

std::size_t RINSTR(std::string_view text, std::string_view search) {
  if (text.empty()) return 0;
  if (search.empty()) return text.size() + 1;
  if (search.size() > text.size()) return 0;
  if (search.size() <= kShortSearch) {
    std::size_t p = text.rfind(search);
    return p == std::string_view::npos ? 0 : p + 1;
  }
  // The first occurrence of the reversed search in the reversed text is the last one.
  std::string reversedText(text.rbegin(), text.rend());
  std::string reversedSearch(search.rbegin(), search.rend());
  std::size_t p = KmpFind(reversedText, reversedSearch, PrefixTable(reversedSearch), 0);
  return p == std::string_view::npos ? 0 : text.size() - search.size() - p + 1;
}

char UpperChar(char c) {
  return static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

double ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    std::size_t fraction = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++fraction;
    if (fraction > 0) {  // a "." counts only with digits after it
      number.append(text.substr(i, j - i));
      digits += fraction;
      i = j;
    }
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t k = j;
    while (k < text.size() && IsDigit(text[k])) ++k;
    if (k > j) {
      // Cap the exponent's digits (leading zeros aside): a huge exponent is just infinity
      // or zero, and strtod need not read thousands of digits.
      bool negative = text[i + 1] == '-';
      std::size_t first = j;
      while (first + 1 < k && text[first] == '0') ++first;
      number += negative ? "e-" : "e";
      if (k - first > 6) {
        number += "999999";
      } else {
        number.append(text.substr(first, k - first));
      }
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

double RoundHalfEven(double value) {
  return std::nearbyint(value);
}

long long NumberValue(std::string_view text) {
  double v = RoundHalfEven(ReadNumber(text));
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<long long>::max();
  if (v <= -9.2e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(v);
}

}  // namespace common
