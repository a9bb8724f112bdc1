// The fixed bytes that frame a table cell in a word-processor document.
#pragma once

#include <cstddef>
#include <string_view>

namespace extractor {

/// The bytes right before a cell's text.
inline constexpr std::string_view CELL_START_MARKER{"\0\0\0\x20\x0F\0\0\xDC", 8};
/// The byte right after a cell's text.
inline constexpr char CELL_END_BYTE = '\xDC';
/// The place in a start marker of the byte that holds the cell's alignment and attributes:
/// any value there makes a start marker when every marker counts (/ALL).
inline constexpr std::size_t MARKER_ATTRIBUTE_AT = 3;

/// True when the CELL_START_MARKER.size() bytes at `bytes` are a start marker: those of
/// CELL_START_MARKER, but for the attribute byte when `anyAttributes`.
inline bool IsStartMarker(std::string_view bytes, bool anyAttributes) {
  if (bytes.size() < CELL_START_MARKER.size()) return false;
  for (std::size_t i = 0; i < CELL_START_MARKER.size(); ++i) {
    if (bytes[i] != CELL_START_MARKER[i] && !(anyAttributes && i == MARKER_ATTRIBUTE_AT)) {
      return false;
    }
  }
  return true;
}

}  // namespace extractor
