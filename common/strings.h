// Text utilities shared by both programs: replacement, reverse search, the programs'
// upper-casing, blank trimming, the number rule; the width function comes from text_width.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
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

/// SpanWithout without vector instructions: what SpanWithout does where the machine has
/// none (tests check it everywhere).
std::size_t SpanWithoutPortable(std::string_view text, char a, char b, char c);

/// The position of the last blank (20h) among the first `end` bytes of `text` (end <=
/// text.size()), npos when none; 16 bytes at a time where the machine can.
std::size_t LastBlankBefore(std::string_view text, std::size_t end);

/// Finds two bytes in a text through bit masks of 64-byte windows: searches that move
/// forward look at each byte once, with no call per search (the markup scan's "<" and ">").
class PairFinder {
 public:
  /// Searches `text`, which must outlive the finder, for the bytes `a` and `b`.
  PairFinder(std::string_view text, char a, char b) : text_(text), a_(a), b_(b) {}
  /// The position of the first `a` at or after `from`, or the text's size.
  std::size_t NextA(std::size_t from) { return Next(from, false); }
  /// The position of the first `b` at or after `from`, or the text's size.
  std::size_t NextB(std::size_t from) { return Next(from, true); }

 private:
  static constexpr std::size_t kNoWindow = ~std::size_t{0};
  // In line: a search mostly ends in the window already loaded.
  std::size_t Next(std::size_t from, bool second) {
    const std::size_t n = text_.size();
    while (from < n) {
      const std::size_t window = from & ~std::size_t{63};
      if (window != window_) Load(window);
      const std::uint64_t mask =
          (second ? masksB_ : masksA_) & (~std::uint64_t{0} << (from - window));
      if (mask != 0) return window + static_cast<std::size_t>(std::countr_zero(mask));
      from = window + 64;
    }
    return n;
  }
  void Load(std::size_t window);

  std::string_view text_;
  char a_;
  char b_;
  std::size_t window_ = kNoWindow;  // the start of the window the masks describe
  std::uint64_t masksA_ = 0;        // bit i: text_[window_ + i] is `a`
  std::uint64_t masksB_ = 0;
};

/// One byte upper-cased as the programs do: a-z and the 32 CP437 letters of 128-255.
char UpperChar(char c);
/// A text upper-cased byte by byte with UpperChar.
std::string UpperCase(std::string_view text);
/// A text with only a-z upper-cased (the command line as the programs read it).
std::string UpperAscii(std::string_view text);

/// Empties a buffer kept for reuse; one grown beyond `keptRoom` bytes (a very long cell, a
/// large job) gives its room back.
inline void ClearKeepingRoom(std::string& text, std::size_t keptRoom) {
  if (text.capacity() > keptRoom) std::string().swap(text);
  text.clear();
}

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
