// Cell formatting: cuts the next line off a cell text for a width and aligns it.
#pragma once

#include <string>
#include <string_view>

#include "formatter/settings.h"

namespace formatter {

/// Cuts the next line off `text` (which then views what remains) for `width`, at a forced
/// break, the last blank that fits or hard; expands a rule line with `rule`; recognises
/// numbers (aligned by `numericAlignment`) and aligns the line.  Never loops: a width
/// below 1 counts as 1.  Cost is proportional to the line, not to the whole text.
std::string NextCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                         std::string_view rule);

/// True when the line reads as a number ("$-0123456789.," rules).
bool IsNumberText(std::string_view line);

}  // namespace formatter
