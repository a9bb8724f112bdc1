#include "formatter/decode.h"

#include <cstddef>
#include <string>

#include "common/strings.h"

namespace formatter {
namespace {

// The null words, each between "^" marks; a result found between marks becomes empty.
constexpr std::string_view kNullWords = "^NULL^NONE^(NULL)^(NONE)^";
// The longest text that can stand between two marks of the list.
constexpr std::size_t kLongestNullText = kNullWords.size() - 2;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The position of the next `c` at or after `from`, or the text's size.
std::size_t NextOf(std::string_view text, char c, std::size_t from) {
  std::size_t p = text.find(c, from);
  return p == std::string_view::npos ? text.size() : p;
}

// Upper-cased on a small stack buffer: only short texts can be null words.
bool IsNullWord(std::string_view text, common::TextMode mode) {
  if (text.empty() || text.size() > kLongestNullText) return false;
  // Every word of the list begins with "N" or "(", and only "N" and "n" upper-case to "N".
  const char first = text[0];
  if (first != 'N' && first != 'n' && first != '(') return false;
  char marked[kLongestNullText + 2];
  marked[0] = '^';
  for (std::size_t i = 0; i < text.size(); ++i) marked[i + 1] = common::UpperChar(text[i], mode);
  marked[text.size() + 1] = '^';
  return kNullWords.find(std::string_view(marked, text.size() + 2)) != std::string_view::npos;
}

// Moves `count` bytes of `text` from `from` down to `to` (to <= from; the ranges may overlap).
void MoveDown(std::string& text, std::size_t to, std::size_t from, std::size_t count) {
  if (to != from && count > 0) std::char_traits<char>::move(&text[to], &text[from], count);
}

bool IsBreakAt(std::string_view text, std::size_t p, common::TextMode mode) {
  return p + 4 <= text.size() && text[p] == '<' && common::UpperChar(text[p + 1], mode) == 'B' &&
         common::UpperChar(text[p + 2], mode) == 'R' && text[p + 3] == '>';
}

// Every "<BR>" in any letter case becomes CR LF, in one pass, in place (the text only
// shrinks, so the bytes still to be read are never overwritten).  The occurrences cannot
// overlap (only their first byte is "<"), and CR LF holds none of "<", "B", "R", ">", so
// no replacement can complete a new one: the result equals replacing each spelling in turn.
void BreaksToCrLf(std::string& text, common::TextMode mode) {
  std::size_t p = text.find('<');
  if (p == std::string::npos) return;
  std::size_t written = p;  // the text before `written` is final
  std::size_t from = p;     // the input from `from` on is not yet moved
  for (; p != std::string::npos; p = text.find('<', p + 1)) {
    if (!IsBreakAt(text, p, mode)) continue;
    MoveDown(text, written, from, p - from);
    written += p - from;
    text[written++] = '\r';
    text[written++] = '\n';
    from = p + 4;
    p += 3;
  }
  const std::size_t tail = text.size() - from;
  MoveDown(text, written, from, tail);
  text.resize(written + tail);
}

// The code point of "&U+" and 4 to 6 hexadecimal digits (the longest run) at `i`, with the
// bytes it takes; 0 bytes when there is none or it names no character.
std::size_t CodePointEscapeAt(std::string_view text, std::size_t i, char32_t& cp) {
  if (text.substr(i, 3) != "&U+" && text.substr(i, 3) != "&u+") return 0;
  std::size_t digits = 0;
  char32_t value = 0;
  while (digits < 6 && i + 3 + digits < text.size()) {
    const int v = HexValue(text[i + 3 + digits]);
    if (v < 0) break;
    value = value * 16 + static_cast<char32_t>(v);
    ++digits;
  }
  if (digits < 4 || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  cp = value;
  return 3 + digits;
}

// A code of 0-255 as a character: the byte itself, or in UTF-8 mode its CP437 character.
void AppendCode(std::string& out, int code, common::TextMode mode) {
  if (mode == common::TextMode::UTF8) {
    common::AppendCodeUtf8(out, static_cast<unsigned char>(code));
  } else {
    out += static_cast<char>(code);
  }
}

}  // namespace

void DecodeText(std::string_view text, std::string& out, common::TextMode mode) {
  const bool utf8 = mode == common::TextMode::UTF8;
  out.clear();
  out.reserve(text.size());
  const std::size_t n = text.size();
  // The byte at `i`, or a blank past the end.
  auto at = [&](std::size_t i) { return i < n ? text[i] : ' '; };
  // The next "&" and "\" at or after the scan position: outside a hex string the bytes
  // before them are copied as they stand.  Each search moves forward only, so the scan
  // stays linear however many codes the text holds.
  std::size_t nextAmpersand = NextOf(text, '&', 0);
  std::size_t nextBackslash = NextOf(text, '\\', 0);
  bool hexMode = false;
  std::size_t i = 0;
  while (i < n) {
    if (!hexMode) {
      if (nextAmpersand < i) nextAmpersand = NextOf(text, '&', i);
      if (nextBackslash < i) nextBackslash = NextOf(text, '\\', i);
      const std::size_t code = nextAmpersand < nextBackslash ? nextAmpersand : nextBackslash;
      out.append(text, i, code - i);
      i = code;
      if (i == n) break;
    }
    const char c = text[i];
    const char c1 = at(i + 1);
    if (utf8 && c == '&') {
      // Takes no blank after it and ends a running hex string.
      char32_t cp = 0;
      if (const std::size_t size = CodePointEscapeAt(text, i, cp); size > 0) {
        common::AppendCodePoint(out, cp);
        hexMode = false;
        i += size;
        continue;
      }
    }
    if (c == '&' && common::UpperChar(c1, mode) == 'H') {
      hexMode = true;
      i += 2;
      continue;
    }
    if (c == '\\' && IsDigit(c1) && IsDigit(at(i + 2)) && IsDigit(at(i + 3))) {
      int code = (c1 - '0') * 100 + (at(i + 2) - '0') * 10 + (at(i + 3) - '0');
      // 256 to 999 name no character: the backslash is ordinary text.
      if (code <= 255) {
        AppendCode(out, code, mode);
        i += 4;
        continue;
      }
    }
    if (hexMode) {
      int high = HexValue(c);
      // The partner digit is tested upper-cased, as the following characters are: the
      // code page's upper-casing turns byte A6h into 'A'.
      int low = HexValue(common::UpperChar(c1, mode));
      if (high >= 0 && low >= 0) {
        AppendCode(out, high * 16 + low, mode);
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
  if (IsNullWord(out, mode)) {
    out.clear();
    return;
  }
  BreaksToCrLf(out, mode);
}

bool DecodesUnchanged(std::string_view text, common::TextMode mode) {
  // "&" and "\" begin every code, "<" every line break.
  if (common::SpanWithout(text, '&', '\\', '<') != text.size()) return false;
  // IsNullWord's first test, in line: most texts are settled by their first byte.
  if (text.empty() || (text[0] != 'N' && text[0] != 'n' && text[0] != '(')) return true;
  return !IsNullWord(text, mode);
}

std::string DecodeText(std::string_view text, common::TextMode mode) {
  std::string out;
  DecodeText(text, out, mode);
  return out;
}

}  // namespace formatter
