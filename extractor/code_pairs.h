// Removal of the word processor's paired code bytes C1-C6 from a cell: each code byte's
// spans are replaced round after round, in time about linear in the cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace extractor {

/// The first of the paired code bytes.
inline constexpr unsigned char FIRST_PAIR_CODE = 0xC1;
/// The last of the paired code bytes.
inline constexpr unsigned char LAST_PAIR_CODE = 0xC6;
/// The base of the span hashing.
inline constexpr std::uint64_t SPAN_HASH_BASE = 0x5DEECE66DULL;
/// The paired code byte that stands for a tab.
inline constexpr unsigned char TAB_PAIR_CODE = 0xC2;
/// What a tab pair becomes: the escape text of a tab.
inline constexpr std::string_view TAB_ESCAPE = "\\009";

/// The most occurrences of a code byte that are replaced in plain rounds, each a scan of
/// the cell; beyond it the indexed replacement keeps the time linear.
inline constexpr std::size_t MAX_CODES_FOR_ROUNDS = 16;

/// For the byte `code`, repeatedly: the span from its first occurrence to the next one
/// (both included) is found, and every occurrence of exactly that span, left to right and
/// without overlap, is replaced by `replacement`; then again from the start, until at most
/// one `code` is left.  `replacement` must not hold `code`.  A cell with at most
/// MAX_CODES_FOR_ROUNDS occurrences is rewritten in place, round by round; one with more
/// goes to ReplaceCodeSpansIndexed with `hashBase`.
void ReplaceCodeSpans(std::string& cell, char code, std::string_view replacement,
                      std::uint64_t hashBase = SPAN_HASH_BASE);

/// ReplaceCodeSpans for any number of occurrences, in time about linear in the cell.  Spans
/// are found through a hash of base `hashBase` and always confirmed byte by byte, so a weak
/// base (1 makes texts of the same bytes in any order collide) changes the speed, never the
/// result.
void ReplaceCodeSpansIndexed(std::string& cell, char code, std::string_view replacement,
                             std::uint64_t hashBase = SPAN_HASH_BASE);

/// What a span of the paired code byte `code` becomes: TAB_ESCAPE for TAB_PAIR_CODE, else a
/// blank.
constexpr std::string_view PairReplacement(unsigned code) {
  return code == TAB_PAIR_CODE ? TAB_ESCAPE : std::string_view(" ");
}

/// Every paired code byte, as a set for ReplaceCodePairs: bit k stands for FIRST_PAIR_CODE + k.
inline constexpr unsigned ALL_PAIR_CODES = (1u << (LAST_PAIR_CODE - FIRST_PAIR_CODE + 1)) - 1;

/// ReplaceCodeSpans for the bytes C1 to C6 in ascending order: C2 spans become TAB_ESCAPE,
/// the others a blank.  Only the codes in the set `present` (bit k for FIRST_PAIR_CODE + k)
/// are looked for: a caller that knows the others are absent passes fewer.
void ReplaceCodePairs(std::string& cell, unsigned present = ALL_PAIR_CODES);

}  // namespace extractor
