// Cell formatting: cuts the next line off a cell text for a width and aligns it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/text_width.h"
#include "formatter/settings.h"

namespace formatter {

/// Cuts the next line off `text` (which then views what remains) for `width`, at a forced
/// break, the last blank that fits or hard; expands a rule line with `rule`; recognises
/// numbers (aligned by `numericAlignment`) and aligns the line.  Never loops: a width
/// below 1 counts as 1.  Cost is proportional to the line, not to the whole text.  In UTF-8
/// mode widths are display columns and the line comes as the output writes it.
std::string NextCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                         std::string_view rule, common::TextMode mode = common::TextMode::BYTES);

/// NextCellLine writing the aligned line into `area` instead of returning it, so that a
/// table line is built in place: the bytes that fit are written (all of them when the area
/// holds `width` bytes, since no line is wider) and their count is returned; the rest of
/// the area is left as it was.
std::size_t PlaceCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                          std::string_view rule, std::span<char> area);

/// PlaceCellLine in UTF-8 mode: appends the aligned line as the output writes it to `out`,
/// padded with blanks to `width` columns.  A cut always takes at least one cluster, so a
/// width below the widest cluster overflows rather than loops.
void AppendCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                    std::string_view rule, std::string& out);

/// True when the line reads as a number ("$-0123456789.," rules).
bool IsNumberText(std::string_view line);

}  // namespace formatter
