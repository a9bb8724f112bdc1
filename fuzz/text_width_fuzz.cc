// Fuzz target for the text-width functions: any bytes, measured and cut in UTF-8 mode, are
// compared with a plain model written from the rules (code points read one well-formed
// sequence or one byte at a time, clusters broken by utf8proc over the whole text, widths
// 0, 1 or 2 per cluster): cut pieces are whole clusters, widths add up, a cut takes the
// most clusters that fit.  Bytes mode must stay byte counts.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "common/text_width.h"
#include "fuzz/fuzz_support.h"

namespace {

using common::TextMode;

struct ModelChar {
  char32_t cp;
  std::size_t start;
  std::size_t size;
};

// The lengths of the well-formed sequences (Unicode's table of well-formed byte sequences).
std::size_t ModelSequence(std::string_view t, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
  auto in = [](unsigned char v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
  const std::size_t left = t.size() - i;
  const unsigned char b0 = b(0);
  if (b0 < 0x80) return 1;
  if (in(b0, 0xC2, 0xDF)) return left >= 2 && in(b(1), 0x80, 0xBF) ? 2 : 0;
  if (b0 == 0xE0) return left >= 3 && in(b(1), 0xA0, 0xBF) && in(b(2), 0x80, 0xBF) ? 3 : 0;
  if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF))
    return left >= 3 && in(b(1), 0x80, 0xBF) && in(b(2), 0x80, 0xBF) ? 3 : 0;
  if (b0 == 0xED) return left >= 3 && in(b(1), 0x80, 0x9F) && in(b(2), 0x80, 0xBF) ? 3 : 0;
  auto tail3 = [&]() { return in(b(2), 0x80, 0xBF) && in(b(3), 0x80, 0xBF); };
  if (b0 == 0xF0) return left >= 4 && in(b(1), 0x90, 0xBF) && tail3() ? 4 : 0;
  if (in(b0, 0xF1, 0xF3)) return left >= 4 && in(b(1), 0x80, 0xBF) && tail3() ? 4 : 0;
  if (b0 == 0xF4) return left >= 4 && in(b(1), 0x80, 0x8F) && tail3() ? 4 : 0;
  return 0;
}

std::vector<ModelChar> ModelChars(std::string_view t) {
  std::vector<ModelChar> chars;
  for (std::size_t i = 0; i < t.size();) {
    std::size_t size = ModelSequence(t, i);
    const unsigned char byte = static_cast<unsigned char>(t[i]);
    // Controls are read as the glyphs they are written as; the mark and TAB as themselves.
    if (size == 1 && (byte < 0x20 || byte == 0x7F) && byte != 0x01 && byte != 0x09) size = 0;
    utf8proc_int32_t cp = 0;
    if (size == 0) {
      // One byte as its CP437 character (00h as a blank).
      const std::string_view glyph = common::Cp437Glyph(static_cast<unsigned char>(t[i]));
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(glyph.data()),
                       static_cast<utf8proc_ssize_t>(glyph.size()), &cp);
      size = 1;
    } else {
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(t.data() + i),
                       static_cast<utf8proc_ssize_t>(size), &cp);
    }
    chars.push_back({static_cast<char32_t>(cp), i, size});
    i += size;
  }
  return chars;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F;
}

bool StandsAlone(char32_t cp) {
  return cp == 0x01 || cp == 0x09;
}

struct ModelCluster {
  std::size_t start;
  std::size_t end;
  std::size_t width;
};

std::size_t ModelWidth(const std::vector<ModelChar>& chars, std::size_t from, std::size_t to) {
  bool wide = false;
  bool visible = false;
  int regional = 0;
  for (std::size_t k = from; k < to; ++k) {
    const char32_t cp = chars[k].cp;
    if (StandsAlone(cp)) {
      visible = true;
      continue;
    }
    if (cp == 0xFE0F) wide = true;
    if (cp >= 0x1F1E6 && cp <= 0x1F1FF) ++regional;
    const auto* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
    const bool zero = p->category == UTF8PROC_CATEGORY_MN || p->category == UTF8PROC_CATEGORY_ME ||
                      p->category == UTF8PROC_CATEGORY_CF || utf8proc_charwidth(cp) == 0;
    if (utf8proc_charwidth(cp) >= 2) wide = true;
    if (!zero) visible = true;
  }
  // A cluster that begins with a mark, a joiner or a modifier adds to the one-column
  // character it follows when written: one column when it would widen it, else none.
  const int bound =
      utf8proc_get_property(static_cast<utf8proc_int32_t>(chars[from].cp))->boundclass;
  const bool baseless = bound == UTF8PROC_BOUNDCLASS_EXTEND || bound == UTF8PROC_BOUNDCLASS_ZWJ ||
                        bound == UTF8PROC_BOUNDCLASS_SPACINGMARK ||
                        bound == UTF8PROC_BOUNDCLASS_E_MODIFIER;
  if (baseless) return wide || regional >= 2 ? 1 : 0;
  if (wide || regional >= 2) return 2;
  return visible ? 1 : 0;
}

// Clusters with one break state carried over the whole text; a control stands alone.
std::vector<ModelCluster> ModelClusters(std::string_view t) {
  const std::vector<ModelChar> chars = ModelChars(t);
  std::vector<ModelCluster> clusters;
  utf8proc_int32_t state = 0;
  std::size_t first = 0;
  for (std::size_t k = 1; k <= chars.size(); ++k) {
    bool breaks = k == chars.size();
    if (!breaks) {
      const char32_t a = chars[k - 1].cp;
      const char32_t b = chars[k].cp;
      breaks = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(a),
                                                static_cast<utf8proc_int32_t>(b), &state);
      if (StandsAlone(a) || StandsAlone(b)) {
        breaks = true;
        state = 0;
      }
    }
    if (breaks && !chars.empty()) {
      clusters.push_back({chars[first].start, chars[k - 1].start + chars[k - 1].size,
                          ModelWidth(chars, first, k)});
      first = k;
    }
  }
  return clusters;
}

std::string Show(std::string_view t) {
  return fuzz::Escaped(t);
}

void CheckFit(std::string_view t, const std::vector<ModelCluster>& clusters, std::size_t w,
              int stopByte) {
  const common::TextFit fit = common::FitWidth(t, w, TextMode::UTF8, stopByte);
  std::size_t width = 0;
  std::size_t k = 0;
  std::size_t lastBlank = std::string_view::npos;
  std::size_t lastBlankWidth = 0;
  std::size_t stop = std::string_view::npos;
  for (; k < clusters.size(); ++k) {
    const ModelCluster& c = clusters[k];
    if (stopByte >= 0 && t[c.start] == static_cast<char>(stopByte)) {
      stop = c.start;
      break;
    }
    if (width + c.width > w) break;
    if (c.end == c.start + 1 && t[c.start] == ' ') {
      lastBlank = c.start;
      lastBlankWidth = width;
    }
    width += c.width;
  }
  const std::size_t size = k < clusters.size() ? clusters[k].start : t.size();
  const bool whole = k == clusters.size();
  if (whole || stop != std::string_view::npos) lastBlank = std::string_view::npos;
  const std::string where = Show(t) + " width " + std::to_string(w);
  FUZZ_CHECK(fit.size == size,
             where + ": cut at " + std::to_string(fit.size) + ", model " + std::to_string(size));
  FUZZ_CHECK(fit.width == width, where + ": width " + std::to_string(fit.width));
  FUZZ_CHECK(fit.whole == whole, where + ": whole");
  FUZZ_CHECK(fit.lastBlank == lastBlank, where + ": last blank");
  FUZZ_CHECK(lastBlank == std::string_view::npos || fit.lastBlankWidth == lastBlankWidth,
             where + ": width before the last blank");
  FUZZ_CHECK(fit.stop == stop, where + ": stop");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t w = in.ConsumeIntegralInRange<std::size_t>(0, 40);
  const bool withStop = in.ConsumeBool();
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::string_view t = text;

  // Bytes mode is the byte count.
  FUZZ_CHECK(common::TextWidth(t) == t.size(), "bytes width");
  const common::TextFit bytesFit = common::FitWidth(t, w, TextMode::BYTES);
  FUZZ_CHECK(bytesFit.size == std::min(w, t.size()), "bytes cut");

  const std::vector<ModelCluster> clusters = ModelClusters(t);
  std::size_t total = 0;
  std::size_t widest = 0;
  std::size_t i = 0;
  for (const ModelCluster& c : clusters) {
    const std::size_t end = common::ClusterEnd(t, i, TextMode::UTF8);
    FUZZ_CHECK(i == c.start && end == c.end,
               Show(t) + ": cluster at " + std::to_string(i) + " ends " + std::to_string(end) +
                   ", model " + std::to_string(c.start) + ".." + std::to_string(c.end));
    const std::size_t cw = common::ClusterWidth(t.substr(c.start, c.end - c.start), TextMode::UTF8);
    FUZZ_CHECK(cw == c.width, Show(t.substr(c.start, c.end - c.start)) + ": cluster width " +
                                  std::to_string(cw) + ", model " + std::to_string(c.width));
    total += c.width;
    widest = std::max(widest, c.width);
    i = end;
  }
  const common::TextMeasure m = common::MeasureText(t, TextMode::UTF8);
  FUZZ_CHECK(m.width == total && common::TextWidth(t, TextMode::UTF8) == total,
             Show(t) + ": width " + std::to_string(m.width) + ", model " + std::to_string(total));
  FUZZ_CHECK(m.widestCluster == widest, Show(t) + ": widest cluster");

  CheckFit(t, clusters, w, withStop ? 1 : -1);

  // The first blank cluster.
  std::size_t blank = std::string_view::npos;
  for (const ModelCluster& c : clusters) {
    if (c.end == c.start + 1 && t[c.start] == ' ') {
      blank = c.start;
      break;
    }
  }
  FUZZ_CHECK(common::FindBlank(t, 0, TextMode::UTF8) == blank, Show(t) + ": first blank");

  // The output form is well-formed UTF-8 without controls, and stays as it is.
  const std::string out = common::Utf8Output(t, false);
  for (const ModelChar& c : ModelChars(out)) {
    FUZZ_CHECK(ModelSequence(out, c.start) == c.size && !IsControl(c.cp),
               Show(t) + ": output " + Show(out));
  }
  FUZZ_CHECK(common::IsPlainUtf8Output(out) && common::Utf8Output(out, false) == out,
             Show(t) + ": output not stable");
  FUZZ_CHECK(common::IsPlainUtf8Output(t) == (common::Utf8Output(t, true) == t),
             Show(t) + ": plain test");
  return 0;
}
