// Text utilities shared by both programs: replacement, reverse search, the programs'
// upper-casing, blank trimming, the number rule; the width function comes from text_width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text_width.h"

namespace common {

/// The outputs of REPLACST.
struct ReplaceResult {
  bool replaced = false;     ///< at least one occurrence was replaced
  bool emptySearch = false;  ///< the search text was empty and nothing was done
};

/// Replaces every occurrence of `search` in `text` by `replacement`, left to right, each
/// search resuming right after the inserted replacement; one pass, linear in the text.
ReplaceResult REPLACST(std::string& text, std::string_view search, std::string_view replacement);

/// The 1-based position where the last occurrence of `search` begins in `text`; 0 when
/// none or when `text` is empty; size + 1 for an empty search in a non-empty text.
std::size_t RINSTR(std::string_view text, std::string_view search);

/// The first occurrence of `search` at or after 0-based `from`, as std::string_view::find.
std::size_t FindText(std::string_view text, std::string_view search, std::size_t from = 0);

/// The length of the longest prefix of `text` holding none of the bytes `a`, `b` and `c`
/// (text.size() when it holds none); compares 16 bytes at a time where the machine can.
std::size_t SpanWithout(std::string_view text, char a, char b, char c);

/// One byte upper-cased as the programs do: a-z and the 32 CP437 letters of 128-255.
char UpperChar(char c);
/// A text upper-cased byte by byte with UpperChar.
std::string UpperCase(std::string_view text);
/// A text with only a-z upper-cased (the command line as the programs read it).
std::string UpperAscii(std::string_view text);

/// The text without leading blanks (20h only).
inline std::string_view TrimLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}
/// The text without trailing blanks (20h only).
inline std::string_view TrimTrailing(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}
/// The text without leading and trailing blanks (20h only); in line, as the scans and the
/// layout trim every cell.
inline std::string_view TrimBlanks(std::string_view text) {
  return TrimTrailing(TrimLeading(text));
}

/// The value of the leading number of `text` by the number rule (blanks skipped, sign,
/// digits, ".", digits, exponent), not rounded; 0 when there is none.
double ReadNumber(std::string_view text);
/// `value` rounded to the nearest integer, an exact half to the even neighbour.
double RoundHalfEven(double value);
/// ReadNumber rounded half to even (the value of a numeric option), saturated to the range
/// of long long.
long long NumberValue(std::string_view text);

}  // namespace common
