// The logo block: a few glyph bitmaps and a short text, appended to the program file or
// kept in a file of its own; the text is shown in the syntax help's notice line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

/// The text of logo block `index` (from 1) of the chain appended to `programPath`, or of
/// the first block of `fileName` in the program's directory when nothing is appended;
/// empty when the block is missing or malformed.
std::string LoadLogo(std::string_view fileName, int index, const std::string& programPath);

/// The text of block `index` (from 1; below 1 reads the first) of the chain that starts at
/// byte `chainStart` of `bytes`; empty when that block or one before it is malformed.
std::string LogoTextFromBytes(std::string_view bytes, std::uint64_t chainStart, int index);

/// Where the image of an ELF file ends (the end of its section header table), from the
/// file's first bytes; false when `header` is not a complete ELF32 or ELF64 header.
bool ElfImageEnd(std::string_view header, std::uint64_t& end);

}  // namespace console
