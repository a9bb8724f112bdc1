#include "common/text_width.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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

// 0: zero width (combining, format); 1; 2: wide, fullwidth or emoji presentation.
int PropertyWidth(const utf8proc_property_t* p) {
  if (p->category == UTF8PROC_CATEGORY_MN || p->category == UTF8PROC_CATEGORY_ME ||
      p->category == UTF8PROC_CATEGORY_CF)
    return 0;
  return std::min(static_cast<int>(p->charwidth), 2);
}

// The facts of a code point the cluster walk needs, packed in a byte.
constexpr std::uint8_t kWidthBits = 0x03;
constexpr std::uint8_t kBaseless = 0x04;  // attaches to the code point before it
constexpr std::uint8_t kOther = 0x08;     // no grapheme rule but the default: breaks around it
constexpr std::uint8_t kPrepend = 0x10;   // joins the code point after it
constexpr std::uint8_t kSyllable = 0x20;  // a Hangul syllable: joins only a leading jamo before it
constexpr std::uint8_t kLeadingJamo = 0x40;

std::uint8_t ComputeInfo(char32_t cp) {
  if (StandsAlone(cp)) return 1;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  std::uint8_t info = static_cast<std::uint8_t>(PropertyWidth(p));
  const int bound = p->boundclass;
  if (bound == UTF8PROC_BOUNDCLASS_EXTEND || bound == UTF8PROC_BOUNDCLASS_ZWJ ||
      bound == UTF8PROC_BOUNDCLASS_SPACINGMARK || bound == UTF8PROC_BOUNDCLASS_E_MODIFIER)
    info |= kBaseless;
  if (bound == UTF8PROC_BOUNDCLASS_OTHER) info |= kOther;
  if (bound == UTF8PROC_BOUNDCLASS_PREPEND) info |= kPrepend;
  if (bound == UTF8PROC_BOUNDCLASS_LV || bound == UTF8PROC_BOUNDCLASS_LVT) info |= kSyllable;
  if (bound == UTF8PROC_BOUNDCLASS_L) info |= kLeadingJamo;
  return info;
}

// Looked up in a table for the two first planes (emoji are in plane 1), built on first use.
constexpr char32_t kTableSize = 0x20000;

const std::vector<std::uint8_t>& InfoTable() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> infos(kTableSize);
    for (char32_t c = 0; c < infos.size(); ++c) infos[c] = ComputeInfo(c);
    return infos;
  }();
  return table;
}

// The facts of `cp` from `table` (InfoTable's), computed past its end.
std::uint8_t Info(char32_t cp, const std::uint8_t* table) {
  return cp < kTableSize ? table[cp] : ComputeInfo(cp);
}

bool IsRegionalIndicator(char32_t cp) {
  return cp >= kFirstRegionalIndicator && cp <= kLastRegionalIndicator;
}

bool IsPrintableAscii(unsigned char b) {
  return b >= 0x20 && b < 0x7F;
}

// True when the cluster at `i` is one ASCII byte: the next byte (if any) is ASCII too, and
// two ASCII characters always break (controls read as their glyphs, none of which joins).
bool AsciiClusterAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) < 0x80 &&
         (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80);
}

// A cluster: where it ends and its width.
struct Cluster {
  std::size_t end;
  std::size_t width;
  bool simple = false;  // a printable ASCII or well-formed character: written as it stands
};

// The cluster starting at `start`.  A pair whose second code point has only the default
// rule breaks (unless the first one prepends) without asking utf8proc; within a cluster
// every pair goes through utf8proc, so its state runs from the cluster's start.
Cluster ClusterAt(std::string_view text, std::size_t start, const std::uint8_t* table) {
  const Decoded first = DecodeAt(text, start);
  std::size_t pos = start + first.size;
  const std::uint8_t firstInfo = Info(first.cp, table);
  if (StandsAlone(first.cp)) return {pos, 1};
  if (pos == text.size() ||
      ((firstInfo & kPrepend) == 0 && IsPrintableAscii(static_cast<unsigned char>(text[pos])))) {
    // One code point (the common case: a letter between ASCII ones).
    const std::size_t w = firstInfo & kWidthBits;
    const bool wide = w == 2 || first.cp == kVariationSelector16;
    if ((firstInfo & kBaseless) != 0) return {pos, wide ? 1u : 0u};
    return {pos, wide ? 2u : w};
  }
  int widest = firstInfo & kWidthBits;
  bool wide = first.cp == kVariationSelector16;
  int regional = IsRegionalIndicator(first.cp) ? 1 : 0;
  utf8proc_int32_t state = 0;
  char32_t previous = first.cp;
  std::uint8_t previousInfo = firstInfo;
  while (pos < text.size()) {
    const bool prepends = (previousInfo & kPrepend) != 0;
    if (!prepends && IsPrintableAscii(static_cast<unsigned char>(text[pos]))) break;
    const Decoded next = DecodeAt(text, pos);
    const std::uint8_t nextInfo = Info(next.cp, table);
    if (StandsAlone(next.cp) || (!prepends && (nextInfo & kOther) != 0)) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next.cp), &state))
      break;
    widest = std::max(widest, nextInfo & kWidthBits);
    if (next.cp == kVariationSelector16) wide = true;
    if (IsRegionalIndicator(next.cp)) ++regional;
    previous = next.cp;
    previousInfo = nextInfo;
    pos += next.size;
  }
  wide = wide || widest == 2 || regional >= 2;
  // With no base the cluster joins whatever stands before it once written (a blank or a
  // border): it counts the column it adds to that one-column character.
  if ((firstInfo & kBaseless) != 0) return {pos, wide ? 1u : 0u};
  return {pos, wide ? 2u : static_cast<std::size_t>(widest)};
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t WordAt(std::string_view text, std::size_t i) {
  std::uint64_t word = 0;
  std::memcpy(&word, text.data() + i, 8);
  return word;
}

// True when no byte of the text is 80h or above: then every byte is a cluster of width 1
// (controls are read as glyphs or stand alone), as in bytes mode.
bool IsAsciiText(std::string_view text) {
  std::size_t i = 0;
  std::uint64_t any = 0;
  for (; i + 8 <= text.size(); i += 8) any |= WordAt(text, i);
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & kHighBits) == 0;
}

// The first byte at or after `i` that is not printable ASCII (20h-7Eh), or the size.
std::size_t PlainAsciiFrom(std::string_view text, std::size_t i) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kToBlank = 0x6060606060606060ULL;  // 20h and up reach 80h
  constexpr std::uint64_t kOne = 0x0101010101010101ULL;      // 7Fh reaches 80h
  while (i + 8 <= text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    // No byte at 80h or above, so no sum carries into the next byte.
    if ((word & kHigh) != 0 || ((word + kToBlank) & kHigh) != kHigh || ((word + kOne) & kHigh) != 0)
      break;
    i += 8;
  }
  while (i < text.size() && IsPrintableAscii(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// A code point read at a position with its facts: 8 bytes, passed in a register.
struct Point {
  char32_t cp = 0;
  std::uint8_t size = 0;
  std::uint8_t info = 0;
};

// PointAt past the common cases.
Point UncommonPointAt(std::string_view text, std::size_t i, const std::uint8_t* table) {
  const Decoded d = DecodeAt(text, i);
  return {d.cp, static_cast<std::uint8_t>(d.size), Info(d.cp, table)};
}

// The code point at `i` (< text.size()) with its facts from `table`.  Printable ASCII and
// the two- and three-byte sequences of the lead bytes that need no more checks are read
// here; the rest by UncommonPointAt.
inline Point PointAt(std::string_view text, std::size_t i, const std::uint8_t* table) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char b = bytes[i];
  if (IsPrintableAscii(b)) return {b, 1, table[b]};
  const std::size_t left = text.size() - i;
  if (b >= 0xC2 && b <= 0xDF && left >= 2 && IsContinuation(bytes[i + 1])) {
    const char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
    return {cp, 2, table[cp]};
  }
  if (b >= 0xE1 && b <= 0xEC && left >= 3 && IsContinuation(bytes[i + 1]) &&
      IsContinuation(bytes[i + 2])) {
    const char32_t cp = (static_cast<char32_t>(b & 0x0F) << 12) |
                        (static_cast<char32_t>(bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
    return {cp, 3, table[cp]};
  }
  return UncommonPointAt(text, i, table);
}

// The width ClusterAt gives a cluster of this one code point.
std::size_t AloneWidth(const Point& p) {
  const std::size_t w = p.info & kWidthBits;
  const bool wide = w == 2 || p.cp == kVariationSelector16;
  if ((p.info & kBaseless) != 0) return wide ? 1 : 0;
  return wide ? 2 : w;
}

// Calls `onCluster(start, cluster)` for each cluster of `text` from its start until it
// returns false; returns the start of the cluster it refused (or the size).  A code point
// that does not prepend, followed by one that breaks before it (one with only the default
// grapheme rule, printable ASCII among them, one that stands alone, or a Hangul syllable
// after anything but a leading jamo), is a cluster of its own, found from the table without
// utf8proc; everything else goes through ClusterAt.  Each code point is decoded once on this path.
template <typename OnCluster>
std::size_t WalkClusters(std::string_view text, OnCluster&& onCluster) {
  const std::uint8_t* table = InfoTable().data();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  Point kept;                                   // the code point read past the last cluster
  std::size_t keptAt = std::string_view::npos;  // where it starts
  for (std::size_t i = 0; i < n;) {
    // Printable ASCII not followed by a byte that could join it: one column.
    if (IsPrintableAscii(bytes[i]) && (i + 1 == n || bytes[i + 1] < 0x80)) {
      if (!onCluster(i, Cluster{i + 1, 1, true})) return i;
      ++i;
      continue;
    }
    const Point point = i == keptAt ? kept : PointAt(text, i, table);
    const std::size_t next = i + point.size;
    if ((point.info & kPrepend) == 0) {
      const bool asWritten = point.size > 1 || IsPrintableAscii(bytes[i]);
      if (next == n) return onCluster(i, Cluster{next, AloneWidth(point), asWritten}) ? n : i;
      kept = PointAt(text, next, table);
      keptAt = next;
      if ((kept.info & kOther) != 0 || StandsAlone(kept.cp) ||
          ((kept.info & kSyllable) != 0 && (point.info & kLeadingJamo) == 0)) {
        if (!onCluster(i, Cluster{next, AloneWidth(point), asWritten})) return i;
        i = next;
        continue;
      }
    }
    const Cluster cluster = ClusterAt(text, i, table);
    if (!onCluster(i, cluster)) return i;
    i = cluster.end;
  }
  return n;
}

}  // namespace

std::size_t ClusterEnd(std::string_view text, std::size_t start, TextMode mode) {
  if (mode == TextMode::BYTES || AsciiClusterAt(text, start)) return start + 1;
  return ClusterAt(text, start, InfoTable().data()).end;
}

std::size_t ClusterWidth(std::string_view cluster, TextMode mode) {
  if (cluster.empty()) return 0;
  if (mode == TextMode::BYTES) return cluster.size();
  if (cluster.size() == 1) return 1;
  return ClusterAt(cluster, 0, InfoTable().data()).width;
}

TextMeasure MeasureText(std::string_view text, TextMode mode) {
  if (mode == TextMode::BYTES || IsAsciiText(text)) return {text.size(), text.empty() ? 0u : 1u};
  TextMeasure m;
  WalkClusters(text, [&m](std::size_t, const Cluster& c) {
    m.width += c.width;
    m.widestCluster = std::max(m.widestCluster, c.width);
    return true;
  });
  return m;
}

std::size_t TextWidth(std::string_view text, TextMode mode) {
  if (mode == TextMode::BYTES) return text.size();
  return MeasureText(text, mode).width;
}

TextFit FitWidth(std::string_view text, std::size_t maxWidth, TextMode mode, int stopByte) {
  TextFit fit;
  // ASCII up to one byte past the width cuts as bytes: no later byte can join a cluster.
  if (mode == TextMode::BYTES ||
      IsAsciiText(text.substr(0, maxWidth < text.size() ? maxWidth + 2 : text.size()))) {
    if (stopByte >= 0) {
      fit.stop = text.substr(0, maxWidth + 1).find(static_cast<char>(stopByte));
      if (fit.stop != std::string_view::npos) {
        fit.size = fit.width = fit.stop;
        fit.asWritten = PlainAsciiFrom(text.substr(0, fit.size), 0) == fit.size;
        return fit;
      }
    }
    fit.whole = text.size() <= maxWidth;
    fit.size = fit.width = std::min(text.size(), maxWidth);
    if (!fit.whole) fit.lastBlank = LastBlankBefore(text, maxWidth);
    if (fit.lastBlank != std::string_view::npos) fit.lastBlankWidth = fit.lastBlank;
    fit.asWritten = PlainAsciiFrom(text.substr(0, fit.size), 0) == fit.size;
    return fit;
  }
  const char stop = static_cast<char>(stopByte);
  const std::size_t n = text.size();
  // Kept in locals, not in `fit`, so that the loop runs in registers.
  std::size_t width = 0;
  std::size_t lastBlank = std::string_view::npos;
  std::size_t lastBlankWidth = 0;
  bool asWritten = true;
  const std::size_t i = WalkClusters(text, [&](std::size_t start, const Cluster& cluster) {
    if (stopByte >= 0 && text[start] == stop) {
      fit.stop = start;
      return false;
    }
    if (width + cluster.width > maxWidth) return false;
    if (!cluster.simple) {
      const std::string_view bytes = text.substr(start, cluster.end - start);
      if (!IsPlainUtf8Output(bytes) || bytes.find('\t') != std::string_view::npos)
        asWritten = false;
    }
    if (cluster.end == start + 1 && text[start] == ' ') {
      lastBlank = start;
      lastBlankWidth = width;
    }
    width += cluster.width;
    return true;
  });
  fit.size = i;
  fit.width = width;
  fit.whole = i == n;
  fit.asWritten = asWritten;
  if (!fit.whole && fit.stop == std::string_view::npos) {
    fit.lastBlank = lastBlank;
    fit.lastBlankWidth = lastBlankWidth;
  }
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
    i = PlainAsciiFrom(text, i);
    if (i == text.size()) break;
    const unsigned char b = static_cast<unsigned char>(text[i]);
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
    i = PlainAsciiFrom(text, i);
    if (i == text.size()) break;
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\t') {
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
