#include "formatter/decode.h"

#include "common/strings.h"

namespace formatter {
namespace {

// The null words, each between "^" marks; a result found between marks becomes empty.
constexpr std::string_view kNullWords = "^NULL^NONE^(NULL)^(NONE)^";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsNullWord(std::string_view text) {
  if (text.size() + 2 > kNullWords.size()) return false;
  std::string marked = "^" + common::UpperCase(text) + "^";
  return kNullWords.find(marked) != std::string_view::npos;
}

// Every "<BR>" in any letter case becomes CR LF, in one pass.  The occurrences cannot
// overlap (only their first byte is "<"), and CR LF holds none of "<", "B", "R", ">", so
// no replacement can complete a new one: the result equals replacing each spelling in turn.
std::string BreaksToCrLf(std::string text) {
  std::size_t p = text.find('<');
  if (p == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (; p != std::string::npos; p = text.find('<', p + 1)) {
    if (p + 4 > text.size()) break;
    if (common::UpperChar(text[p + 1]) != 'B' || common::UpperChar(text[p + 2]) != 'R' ||
        text[p + 3] != '>')
      continue;
    out.append(text, from, p - from);
    out.append("\r\n");
    from = p + 4;
    p += 3;
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

std::string DecodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  // The byte at `i`, or a blank past the end.
  auto at = [&](std::size_t i) { return i < n ? text[i] : ' '; };
  bool hexMode = false;
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    const char c1 = at(i + 1);
    if (c == '&' && common::UpperChar(c1) == 'H') {
      hexMode = true;
      i += 2;
      continue;
    }
    if (c == '\\' && IsDigit(c1) && IsDigit(at(i + 2)) && IsDigit(at(i + 3))) {
      int code = (c1 - '0') * 100 + (at(i + 2) - '0') * 10 + (at(i + 3) - '0');
      // 256 to 999 name no character: the backslash is ordinary text.
      if (code <= 255) {
        out += static_cast<char>(code);
        i += 4;
        continue;
      }
    }
    if (hexMode) {
      int high = HexValue(c);
      int low = HexValue(c1);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
      // The character ending a hex string is kept, unless it is the blank that ends it.
      hexMode = false;
      if (c != ' ') out += c;
      ++i;
      continue;
    }
    out += c;
    ++i;
  }
  if (IsNullWord(out)) return {};
  return BreaksToCrLf(std::move(out));
}

}  // namespace formatter
