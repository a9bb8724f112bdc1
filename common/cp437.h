// The PC code page 437 as UTF-8, for showing data bytes on a UTF-8 terminal.
#pragma once

#include <string>
#include <string_view>

namespace common {

/// The UTF-8 glyph of CP437 byte `code` (1-31 and 127 as their CP437 pictures, 0 as a blank).
std::string_view Cp437Glyph(unsigned char code);

/// `bytes` converted glyph by glyph to UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);

/// The CP437 byte of Unicode code point `cp`: the byte itself below 80h, else the byte
/// whose glyph it is; -1 when CP437 has no such character.
int Cp437FromCodePoint(char32_t cp);

}  // namespace common
