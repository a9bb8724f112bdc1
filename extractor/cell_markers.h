// The fixed bytes that frame a table cell in a word-processor document.
#pragma once

#include <string_view>

namespace extractor {

/// The bytes right before a cell's text.
inline constexpr std::string_view CELL_START_MARKER{"\0\0\0\x20\x0F\0\0\xDC", 8};
/// The byte right after a cell's text.
inline constexpr char CELL_END_BYTE = '\xDC';

}  // namespace extractor
