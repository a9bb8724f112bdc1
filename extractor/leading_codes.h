// The codes that may open a cell when every start marker counts (/ALL): B SS L1 L2 ...
// L1 L2 SS B, skipped whole before the cell's text, and the look for one that may hold a
// given byte, which the segment cuts need.
#pragma once

#include <cstddef>
#include <string_view>

#include "extractor/cell_markers.h"

namespace extractor {

/// The smallest leading code: B SS L1 L2 L1 L2 SS B, a length of 4.
inline constexpr std::size_t MIN_LEADING_CODE_SIZE = 8;
/// The largest leading code: its first four bytes and a length of FFFFh.
inline constexpr std::size_t MAX_LEADING_CODE_SIZE = 4 + 0xFFFF;
/// The lowest byte that opens a leading code.
inline constexpr unsigned char FIRST_CODE_LEAD = 0xD0;
/// The highest byte that opens a leading code.
inline constexpr unsigned char LAST_CODE_LEAD = 0xFE;

/// True for a byte that opens a leading code: D0 to FE, but not the cell end byte.
inline bool IsCodeLead(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= FIRST_CODE_LEAD && value <= LAST_CODE_LEAD && byte != CELL_END_BYTE;
}

/// The size of the leading code that `rest` begins with: 0 when its bytes do not form one;
/// more than rest.size() when they end before the code could be told from other bytes (the
/// size is then the bytes needed from its start: one for an empty `rest`, four for a short
/// length word, else the whole code).  A code is the lead B, any byte SS, a length L1 L2
/// (L1 + 256 x L2, at least 4) counting the bytes after it, of which the last four are
/// L1 L2 SS B again.
std::size_t LeadingCodeSize(std::string_view rest);

/// The start of the nearest leading code before `at` that may hold bytes[at] and that the
/// scan may skip: the last offset below `at` (and at or above `at` - MAX_LEADING_CODE_SIZE
/// + 1) where a complete code, or one that the bytes end inside, reaches past `at` and
/// follows a start marker of any attribute byte or such a complete code (or a long chain of
/// them); npos when there is none.  Every byte from that start through `at` is inside the
/// code.  Bytes before `bytes` count as none: they must end where the scan is seeking.
/// Only the bytes before `at` that may open a code are looked at, 64 at a time.
std::size_t FindCodeHolding(std::string_view bytes, std::size_t at);

}  // namespace extractor
