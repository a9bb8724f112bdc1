#include "common/text_width.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>

#include "common/cp437.h"
#include "common/strings.h"

namespace common {
namespace {

constexpr char32_t kVariationSelector16 = 0xFE0F;
constexpr char32_t kFirstRegionalIndicator = 0x1F1E6;
constexpr char32_t kLastRegionalIndicator = 0x1F1FF;

// A code point read from a text and the bytes it took.
struct Decoded {
  char32_t cp;
  std::size_t size;
};

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The bytes that stand alone whatever surrounds them: the line break mark, which is never
// written, and TAB, which ExpandTabs finds as a cluster of its own.
bool StandsAlone(char32_t cp) {
  return cp == 0x01 || cp == '\t';
}

// The code point each byte is read as when it is not part of a well-formed sequence: the
// CP437 character, controls as their glyphs (they are written so), 00h as a blank; but for
// the bytes that stand alone.
const std::array<char32_t, 256>& ByteCodePoints() {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> points{};
    for (std::size_t b = 0; b < points.size(); ++b) {
      const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(b));
      utf8proc_int32_t cp = 0;
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(glyph.data()),
                       static_cast<utf8proc_ssize_t>(glyph.size()), &cp);
      points[b] = StandsAlone(static_cast<char32_t>(b)) ? static_cast<char32_t>(b)
                                                        : static_cast<char32_t>(cp);
    }
    return points;
  }();
  return table;
}

// The length of the well-formed UTF-8 sequence at `i` (2-4) with its code point, or 0 when
// the byte there starts none (overlong forms, surrogates and values past 10FFFFh are not
// well-formed).
std::size_t WellFormedAt(std::string_view text, std::size_t i, char32_t& cp) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char b = at(0);
  const std::size_t left = text.size() - i;
  if (b >= 0xC2 && b <= 0xDF) {
    if (left < 2 || !IsContinuation(at(1))) return 0;
    cp = (static_cast<char32_t>(b & 0x1F) << 6) | (at(1) & 0x3F);
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3 || !IsContinuation(at(1)) || !IsContinuation(at(2))) return 0;
    cp = (static_cast<char32_t>(b & 0x0F) << 12) | (static_cast<char32_t>(at(1) & 0x3F) << 6) |
         (at(2) & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !IsContinuation(at(1)) || !IsContinuation(at(2)) || !IsContinuation(at(3)))
      return 0;
    cp = (static_cast<char32_t>(b & 0x07) << 18) | (static_cast<char32_t>(at(1) & 0x3F) << 12) |
         (static_cast<char32_t>(at(2) & 0x3F) << 6) | (at(3) & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

// The character at `i`: ASCII, a well-formed sequence, or one byte read as CP437.
Decoded DecodeAt(std::string_view text, std::size_t i) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b >= 0x20 && b < 0x7F) return {b, 1};
  char32_t cp = 0;
  const std::size_t size = b >= 0x80 ? WellFormedAt(text, i, cp) : 0;
  if (size > 0) return {cp, size};
  return {ByteCodePoints()[b], 1};
}

bool BreakBetween(char32_t before, char32_t after, utf8proc_int32_t& state) {
  if (StandsAlone(before) || StandsAlone(after)) return true;
  return utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(before),
                                          static_cast<utf8proc_int32_t>(after), &state);
}

// 0: zero width (combining, format); 1; 2: wide, fullwidth or emoji presentation.
int CodePointWidth(char32_t cp) {
  if (StandsAlone(cp)) return 1;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  if (p->category == UTF8PROC_CATEGORY_MN || p->category == UTF8PROC_CATEGORY_ME ||
      p->category == UTF8PROC_CATEGORY_CF)
    return 0;
  return std::min(static_cast<int>(p->charwidth), 2);
}

// False for a code point that attaches to the one before it (marks, joiners, modifiers).
bool HasBase(char32_t cp) {
  const int bound = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass;
  return bound != UTF8PROC_BOUNDCLASS_EXTEND && bound != UTF8PROC_BOUNDCLASS_ZWJ &&
         bound != UTF8PROC_BOUNDCLASS_SPACINGMARK && bound != UTF8PROC_BOUNDCLASS_E_MODIFIER;
}

bool IsAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// True when the cluster at `i` is one ASCII byte: the next byte (if any) is ASCII too, and
// two ASCII characters always break (controls read as their glyphs, none of which joins).
bool AsciiClusterAt(std::string_view text, std::size_t i) {
  return IsAscii(text[i]) && (i + 1 == text.size() || IsAscii(text[i + 1]));
}

}  // namespace

std::size_t ClusterEnd(std::string_view text, std::size_t start, TextMode mode) {
  if (mode == TextMode::BYTES || AsciiClusterAt(text, start)) return start + 1;
  Decoded d = DecodeAt(text, start);
  std::size_t pos = start + d.size;
  utf8proc_int32_t state = 0;
  char32_t previous = d.cp;
  while (pos < text.size()) {
    const Decoded next = DecodeAt(text, pos);
    if (BreakBetween(previous, next.cp, state)) break;
    previous = next.cp;
    pos += next.size;
  }
  return pos;
}

std::size_t ClusterWidth(std::string_view cluster, TextMode mode) {
  if (cluster.empty()) return 0;
  if (mode == TextMode::BYTES) return cluster.size();
  if (cluster.size() == 1) return 1;
  int widest = 0;
  int regional = 0;
  bool wide = false;
  for (std::size_t i = 0; i < cluster.size();) {
    const Decoded d = DecodeAt(cluster, i);
    i += d.size;
    if (d.cp == kVariationSelector16) wide = true;
    if (d.cp >= kFirstRegionalIndicator && d.cp <= kLastRegionalIndicator && ++regional == 2)
      wide = true;
    widest = std::max(widest, CodePointWidth(d.cp));
  }
  if (widest == 2) wide = true;
  // With no base the cluster joins whatever stands before it once written (a blank or a
  // border): it counts the column it adds to that one-column character.
  if (!HasBase(DecodeAt(cluster, 0).cp)) return wide ? 1 : 0;
  return wide ? 2 : static_cast<std::size_t>(widest);
}

TextMeasure MeasureText(std::string_view text, TextMode mode) {
  if (mode == TextMode::BYTES) return {text.size(), text.empty() ? 0u : 1u};
  TextMeasure m;
  for (std::size_t i = 0; i < text.size();) {
    if (AsciiClusterAt(text, i)) {
      ++m.width;
      m.widestCluster = std::max<std::size_t>(m.widestCluster, 1);
      ++i;
      continue;
    }
    const std::size_t end = ClusterEnd(text, i, mode);
    const std::size_t w = ClusterWidth(text.substr(i, end - i), mode);
    m.width += w;
    m.widestCluster = std::max(m.widestCluster, w);
    i = end;
  }
  return m;
}

std::size_t TextWidth(std::string_view text, TextMode mode) {
  if (mode == TextMode::BYTES) return text.size();
  return MeasureText(text, mode).width;
}

TextFit FitWidth(std::string_view text, std::size_t maxWidth, TextMode mode, int stopByte) {
  TextFit fit;
  if (mode == TextMode::BYTES) {
    if (stopByte >= 0) {
      fit.stop = text.substr(0, maxWidth + 1).find(static_cast<char>(stopByte));
      if (fit.stop != std::string_view::npos) {
        fit.size = fit.width = fit.stop;
        return fit;
      }
    }
    fit.whole = text.size() <= maxWidth;
    fit.size = fit.width = std::min(text.size(), maxWidth);
    if (!fit.whole) fit.lastBlank = text.substr(0, maxWidth).rfind(' ');
    return fit;
  }
  const char stop = static_cast<char>(stopByte);
  std::size_t i = 0;
  std::size_t width = 0;
  while (i < text.size()) {
    if (stopByte >= 0 && text[i] == stop) {
      fit.stop = i;
      break;
    }
    std::size_t end = i + 1;
    std::size_t w = 1;
    if (!AsciiClusterAt(text, i)) {
      end = ClusterEnd(text, i, mode);
      w = ClusterWidth(text.substr(i, end - i), mode);
    }
    if (width + w > maxWidth) break;
    if (end == i + 1 && text[i] == ' ') fit.lastBlank = i;
    width += w;
    i = end;
  }
  fit.size = i;
  fit.width = width;
  fit.whole = i == text.size();
  if (fit.whole || fit.stop != std::string_view::npos) fit.lastBlank = std::string_view::npos;
  return fit;
}

std::size_t FindBlank(std::string_view text, std::size_t from, TextMode mode) {
  if (mode == TextMode::BYTES) return text.find(' ', from);
  for (std::size_t i = from; i < text.size();) {
    const std::size_t end = ClusterEnd(text, i, mode);
    if (end == i + 1 && text[i] == ' ') return i;
    i = end;
  }
  return std::string_view::npos;
}

void AppendUtf8Output(std::string& out, std::string_view text, bool keepTab) {
  std::size_t plain = 0;  // start of the bytes not yet appended, all written as they stand
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      ++i;
      continue;
    }
    if (b == '\t' && keepTab) {
      ++i;
      continue;
    }
    std::size_t size = 0;
    if (b >= 0x80) {
      char32_t cp = 0;
      size = WellFormedAt(text, i, cp);
      if (size > 0) {
        i += size;
        continue;
      }
    }
    out.append(text, plain, i - plain);
    out.append(Cp437Glyph(b));
    plain = ++i;
  }
  out.append(text, plain, text.size() - plain);
}

std::string Utf8Output(std::string_view text, bool keepTab) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8Output(out, text, keepTab);
  return out;
}

bool IsPlainUtf8Output(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if ((b >= 0x20 && b < 0x7F) || b == '\t') {
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t size = b >= 0x80 ? WellFormedAt(text, i, cp) : 0;
    if (size == 0) return false;
    i += size;
  }
  return true;
}

void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendCodeUtf8(std::string& out, unsigned char code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else {
    out.append(Cp437Glyph(code));
  }
}

std::string UpperCase(std::string_view text, TextMode mode) {
  if (mode == TextMode::BYTES) return UpperCase(text);
  return UpperAscii(text);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
  return text;
}

}  // namespace common
