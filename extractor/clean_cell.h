// Cleaning of one raw cell: the word processor's control bytes are cut, replaced by escape
// texts or blanks, or removed, in a fixed order, and the blanks around the text trimmed.
#pragma once

#include <string>
#include <string_view>

namespace extractor {

/// Ends a cell's text: the byte and everything after it are dropped.
inline constexpr char CELL_CUT_BYTE = '\xD4';
/// What a line feed in a cell becomes: the escape texts of CR and LF.
inline constexpr std::string_view LINE_BREAK_ESCAPE = "\\013\\010";
/// A formatting code removed from every cell.
inline constexpr std::string_view REMOVED_CODE{"\xDE\x36\x04\x00\x04\x00\x36\xDE", 8};

/// The text of a raw cell: cut before its first D4; the C1-C6 spans replaced
/// (ReplaceCodePairs); LF as "\013\010", CR as a blank, A9 as "-"; the 8-byte code
/// REMOVED_CODE, then the bytes 83 and 90 removed; AA as "-"; blanks trimmed.
std::string CleanCell(std::string_view raw);

}  // namespace extractor
