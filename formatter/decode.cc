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
bool IsNullWord(std::string_view text) {
  if (text.empty() || text.size() > kLongestNullText) return false;
  // Every word of the list begins with "N" or "(".
  const char first = common::UpperChar(text[0]);
  if (first != 'N' && first != '(') return false;
  char marked[kLongestNullText + 2];
  marked[0] = '^';
  for (std::size_t i = 0; i < text.size(); ++i) marked[i + 1] = common::UpperChar(text[i]);
  marked[text.size() + 1] = '^';
  return kNullWords.find(std::string_view(marked, text.size() + 2)) != std::string_view::npos;
}

// Moves `count` bytes of `text` from `from` down to `to` (to <= from; the ranges may overlap).
void MoveDown(std::string& text, std::size_t to, std::size_t from, std::size_t count) {
  if (to != from && count > 0) std::char_traits<char>::move(&text[to], &text[from], count);
}

bool IsBreakAt(std::string_view text, std::size_t p) {
  return p + 4 <= text.size() && text[p] == '<' && common::UpperChar(text[p + 1]) == 'B' &&
         common::UpperChar(text[p + 2]) == 'R' && text[p + 3] == '>';
}

// Every "<BR>" in any letter case becomes CR LF, in one pass, in place (the text only
// shrinks, so the bytes still to be read are never overwritten).  The occurrences cannot
// overlap (only their first byte is "<"), and CR LF holds none of "<", "B", "R", ">", so
// no replacement can complete a new one: the result equals replacing each spelling in turn.
void BreaksToCrLf(std::string& text) {
  std::size_t p = text.find('<');
  if (p == std::string::npos) return;
  std::size_t written = p;  // the text before `written` is final
  std::size_t from = p;     // the input from `from` on is not yet moved
  for (; p != std::string::npos; p = text.find('<', p + 1)) {
    if (!IsBreakAt(text, p)) continue;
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

}  // namespace

void DecodeText(std::string_view text, std::string& out) {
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
      // The partner digit is tested upper-cased, as the following characters are: the
      // code page's upper-casing turns byte A6h into 'A'.
      int low = HexValue(common::UpperChar(c1));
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
  if (IsNullWord(out)) {
    out.clear();
    return;
  }
  BreaksToCrLf(out);
}

std::string DecodeText(std::string_view text) {
  std::string out;
  DecodeText(text, out);
  return out;
}

}  // namespace formatter
