// Text escape decoding: "&H" hexadecimal pairs, "\ddd" decimal codes, null words and
// "<BR>" line breaks in cell texts, captions and option values.
#pragma once

#include <string>
#include <string_view>

namespace formatter {

/// The characters `text` stands for; linear in the text's length.
std::string DecodeText(std::string_view text);

/// DecodeText into `out`, whose room is reused (no allocation once it is large enough);
/// `text` must not view `out`.
void DecodeText(std::string_view text, std::string& out);

}  // namespace formatter
