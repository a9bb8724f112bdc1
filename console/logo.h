// The logo block: a few glyph bitmaps and a short text, appended to the program file or
// kept in a file of its own; the text is shown in the syntax help's notice line.
#pragma once

#include <string>
#include <string_view>

namespace console {

/// The text of logo block `index` (from 1) of the chain appended to `programPath`, or of
/// the first block of `fileName` in the program's directory when nothing is appended;
/// empty when the block is missing or malformed.
std::string LoadLogo(std::string_view fileName, int index, const std::string& programPath);

}  // namespace console
