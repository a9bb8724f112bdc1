// Fuzz target for text escape decoding: DecodeText on any bytes, compared with a direct
// position-by-position model of the decoding rules (codes, null words, line breaks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/strings.h"
#include "formatter/decode.h"
#include "fuzz/fuzz_support.h"

namespace {

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string ModelDecode(std::string_view text) {
  const std::size_t n = text.size();
  // The characters after a position are looked at upper-cased; past the end, a blank.
  auto after = [&](std::size_t i) { return i < n ? common::UpperChar(text[i]) : ' '; };
  std::string out;
  bool hex = false;
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    const char c1 = after(i + 1), c2 = after(i + 2), c3 = after(i + 3);
    if (c == '&' && c1 == 'H') {
      hex = true;
      i += 2;
    } else if (c == '\\' && IsDecimal(c1) && IsDecimal(c2) && IsDecimal(c3) &&
               (c1 - '0') * 100 + (c2 - '0') * 10 + (c3 - '0') <= 255) {
      out += static_cast<char>((c1 - '0') * 100 + (c2 - '0') * 10 + (c3 - '0'));
      i += 4;
    } else if (hex && HexDigit(c) >= 0 && HexDigit(c1) >= 0) {
      out += static_cast<char>(HexDigit(c) * 16 + HexDigit(c1));
      i += 2;
    } else if (hex) {
      hex = false;
      if (c != ' ') out += c;
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  const std::string marked = "^" + common::UpperCase(out) + "^";
  if (std::string_view("^NULL^NONE^(NULL)^(NONE)^").find(marked) != std::string_view::npos) {
    return {};
  }
  // Each spelling of "<BR>" in turn, every occurrence of exactly those four characters.
  for (;;) {
    const std::string upper = common::UpperCase(out);
    const std::size_t at = upper.find("<BR>");
    if (at == std::string::npos) break;
    const std::string spelling = out.substr(at, 4);
    common::REPLACST(out, spelling, "\r\n");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = formatter::DecodeText(text);
  const std::string expected = ModelDecode(text);
  FUZZ_CHECK(decoded == expected, "text " + fuzz::Escaped(text) + "\ngot      " +
                                      fuzz::Escaped(decoded) + "\nexpected " +
                                      fuzz::Escaped(expected));
  // Every code and every line break is shorter than what it stands for.
  FUZZ_CHECK(decoded.size() <= text.size(), "text " + fuzz::Escaped(text));
  // The scans store a text as it stands when DecodesUnchanged says so.
  for (const common::TextMode mode : {common::TextMode::BYTES, common::TextMode::UTF8}) {
    if (formatter::DecodesUnchanged(text, mode)) {
      FUZZ_CHECK(formatter::DecodeText(text, mode) == text,
                 "unchanged text decoded differently: " + fuzz::Escaped(text));
    }
  }
  // The search behind it, against the library's, from each of the first starts.
  for (std::size_t from = 0; from <= text.size() && from < 64; ++from) {
    const std::string_view rest = std::string_view(text).substr(from);
    const std::size_t expected = std::min(rest.find_first_of("&\\<"), rest.size());
    FUZZ_CHECK(common::SpanWithout(rest, '&', '\\', '<') == expected,
               "SpanWithout of " + fuzz::Escaped(rest));
  }
  return 0;
}
