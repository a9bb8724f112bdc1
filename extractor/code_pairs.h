// Removal of the word processor's paired code bytes C1-C6 from a cell: each code byte's
// spans are replaced round after round, in time about linear in the cell.
#pragma once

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

/// For the byte `code`, repeatedly: the span from its first occurrence to the next one
/// (both included) is found, and every occurrence of exactly that span, left to right and
/// without overlap, is replaced by `replacement`; then again from the start, until at most
/// one `code` is left.  `replacement` must not hold `code`.  Spans are found through a hash
/// of base `hashBase` and always confirmed byte by byte, so a weak base (1 makes texts of
/// the same bytes in any order collide) changes the speed, never the result.
void ReplaceCodeSpans(std::string& cell, char code, std::string_view replacement,
                      std::uint64_t hashBase = SPAN_HASH_BASE);

/// ReplaceCodeSpans for the bytes C1 to C6 in ascending order: C2 spans become TAB_ESCAPE,
/// the others a blank.
void ReplaceCodePairs(std::string& cell);

}  // namespace extractor
