// Cleaning of a cell of up to two mask blocks in vector registers (AVX-512 byte
// compression, where the processor has it): its bytes converted, its code spans and removed
// bytes dropped and its blanks trimmed with no loop over its marked bytes, for the cells
// whose cleaning changes single bytes only.
#pragma once

#include <cstddef>
#include <string_view>

namespace extractor {

/// The longest cell that CleanBlockCell takes: two mask blocks.
inline constexpr std::size_t BLOCK_CLEAN_BYTES = 128;

/// True when the processor has the instructions that CleanBlockCell needs.
bool HasBlockCleaning();

/// The cleaned text of `raw` (at most BLOCK_CLEAN_BYTES bytes, followed by 64 readable
/// bytes) written to `to`, which has room for BLOCK_CLEAN_BYTES bytes (all may be written);
/// returns its size.  npos, `to` unspecified, for a cell that the other cleanings must
/// take: one holding before its cut a line feed, two REMOVED_CODE that share a byte, or
/// codes other than one lone code byte or one or two pairs (each the only two bytes of its
/// code, not C2, with no code byte between them).  Only where HasBlockCleaning.
std::size_t CleanBlockCell(std::string_view raw, char* to);

/// Writes `raw` (at most MASK_BLOCK_BYTES bytes, followed by 64 readable bytes) without the
/// blanks it begins and ends with, then CR LF, to `to`, which has room for
/// MASK_BLOCK_BYTES + 2 bytes (all may be written); returns the size of the text, which
/// begins at raw[first].  With no branch on the blanks.  Only where HasBlockCleaning.
std::size_t WriteTrimmedLine(std::string_view raw, char* to, std::size_t& first);

}  // namespace extractor
