// Text escape decoding: "&H" hexadecimal pairs, "\ddd" decimal codes, null words and
// "<BR>" line breaks in cell texts, captions and option values.
#pragma once

#include <string>
#include <string_view>

#include "common/text_width.h"

namespace formatter {

/// The characters `text` stands for; linear in the text's length.  In UTF-8 mode a code of
/// 128-255 gives its CP437 character in UTF-8, "&U+" and 4-6 hexadecimal digits a code
/// point, and only a-z are upper-cased.
std::string DecodeText(std::string_view text, common::TextMode mode = common::TextMode::BYTES);

/// DecodeText into `out`, whose room is reused (no allocation once it is large enough);
/// `text` must not view `out`.
void DecodeText(std::string_view text, std::string& out,
                common::TextMode mode = common::TextMode::BYTES);

/// True when DecodeText gives `text` back unchanged: it holds none of "&", "\\" and "<"
/// and is no null word.  One pass over the text, so callers can skip the decoding's copy.
bool DecodesUnchanged(std::string_view text, common::TextMode mode = common::TextMode::BYTES);

}  // namespace formatter
