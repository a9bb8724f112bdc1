/*
 * Pins down the text measures in both modes, first with worked tables and then by comparing one
 * function with another. Clusters cuts a text with ClusterEnd, and the table of widths fixes what
 * ClusterEnd and ClusterWidth must give for known texts. The random test then takes those two as
 * its reference and rebuilds from them what FitWidth and MeasureText should return. Later tests
 * cover blanks, UTF-8 output, upper-casing and byte order marks, and the last one compares the
 * cuts with Unicode's break cases where that file is installed.
 */
#include "common/text_width.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace common {
namespace {

using namespace std::string_literals;

constexpr TextMode kUtf8 = TextMode::UTF8;

// The text cut into clusters.
std::vector<std::string> Clusters(std::string_view text) {
  std::vector<std::string> out;
  // The walk ends only because ClusterEnd returns an offset past `i`; an empty cluster would keep
  // this loop running forever.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = ClusterEnd(text, i, kUtf8);
    out.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// `text` is a std::string so that the rows written with the `s` suffix keep their 00h byte and
// what follows it; a plain literal would end there.
struct WidthCase {
  const char* what;
  std::string text;
  std::size_t width;
  std::size_t clusters;
};

// Width and cluster count are given apart because neither follows from the other: a zero-width
// space between two letters makes 3 clusters but 2 columns, while a ZWJ family is 1 cluster of 2
// columns. Ill-formed sequences count byte by byte, so the two bytes E2 94 are 2 clusters. CR LF
// is 2 clusters here, although Unicode's rules keep the pair together.
TEST(TextWidthTest, Utf8WidthsAndClusters) {
  const WidthCase cases[] = {
      {"empty", "", 0, 0},
      {"ASCII", "Tab le", 6, 6},
      {"precomposed accent", "Jos\u00e9", 4, 4},
      {"combining accent", "Jose\u0301", 4, 4},
      {"two marks on one base", "a\u0301\u0323b", 2, 2},
      {"mark with no base", "\u0301", 0, 1},
      {"CJK", "\u6771\u4eac", 4, 2},
      {"katakana", "\u30ab\u30bf\u30ab\u30ca", 8, 4},
      {"halfwidth katakana", "\uff76\uff80", 2, 2},
      {"Hangul syllables", "\ud55c\uad6d", 4, 2},
      {"Hangul jamo L V T", "\u1100\u1161\u11a8", 2, 1},
      {"fullwidth Latin", "\uff21\uff22", 4, 2},
      {"text-style heart", "\u2764", 1, 1},
      {"heart with VS16", "\u2764\ufe0f", 2, 1},
      {"digit keycap", "1\ufe0f\u20e3", 2, 1},
      {"emoji", "\U0001f600", 2, 1},
      {"skin tone", "\U0001f44d\U0001f3fd", 2, 1},
      {"ZWJ family", "\U0001f468\u200d\U0001f469\u200d\U0001f467", 2, 1},
      {"flag", "\U0001f1ef\U0001f1f5", 2, 1},
      {"flag and a lone indicator", "\U0001f1ef\U0001f1f5\U0001f1eb", 3, 2},
      {"zero-width space", "a\u200bb", 2, 3},
      {"soft hyphen", "a\u00adb", 2, 3},
      {"no-break space", "a\u00a0b", 3, 3},
      {"invalid byte", "\xff", 1, 1},
      {"CP437 text", "\x82t\x82", 3, 3},
      {"truncated sequence", "\xe2\x94", 2, 2},
      {"overlong form", "\xc0\xaf", 2, 2},
      {"surrogate", "\xed\xa0\x80", 3, 3},
      {"past 10FFFF", "\xf4\x90\x80\x80", 4, 4},
      {"invalid byte then a mark", "\x82\u0301", 1, 1},
      {"controls", "\x01\x1f\x7f", 3, 3},
      {"NUL", "\0"s, 1, 1},
      {"CR LF as two glyphs", "\r\n", 2, 2},
      {"mark after the break mark", "\x01\u0301", 1, 2},
      {"mark on a control's glyph", "\x1b\u0301", 1, 1},
      {"VS16 on a NUL's blank", "\0\ufe0f"s, 2, 1},
      {"lone VS16 widens what it follows", "\ufe0f", 1, 1},
      {"lone skin tone", "\U0001f3fd", 1, 1},
      {"ZWJ joins a control's glyph", "\U0001f469\u200d\x02", 2, 1},
      {"tab", "a\tb", 3, 3},
  };
  for (const WidthCase& c : cases) {
    EXPECT_EQ(TextWidth(c.text, kUtf8), c.width) << c.what;
    const std::vector<std::string> clusters = Clusters(c.text);
    EXPECT_EQ(clusters.size(), c.clusters) << c.what;
    std::size_t sum = 0;
    // Reaches the same width a second way: the widths of the clusters must add up to what
    // TextWidth gives for the whole text.
    for (const std::string& cluster : clusters) sum += ClusterWidth(cluster, kUtf8);
    EXPECT_EQ(sum, c.width) << c.what;
  }
}

// The two CJK characters take three bytes each in UTF-8, so bytes mode gives them width 6 where
// UTF-8 mode gives 4.
TEST(TextWidthTest, BytesModeCountsBytes) {
  for (const std::string text : {"", "abc", "\u6771\u4eac", "\xff\x01"}) {
    EXPECT_EQ(TextWidth(text), text.size());
    EXPECT_EQ(MeasureText(text, TextMode::BYTES).width, text.size());
  }
}

// A widest cluster of 0 does not mean an empty text: a lone combining mark gives 0 as well.
TEST(TextWidthTest, WidestCluster) {
  EXPECT_EQ(MeasureText("ab", kUtf8).widestCluster, 1u);
  EXPECT_EQ(MeasureText("a\u6771", kUtf8).widestCluster, 2u);
  EXPECT_EQ(MeasureText("\u0301", kUtf8).widestCluster, 0u);
  EXPECT_EQ(MeasureText("", kUtf8).widestCluster, 0u);
}

// `lastBlank` is a byte offset into `text`, while `maxWidth` and `width` are columns. It is kNone
// when the fitting prefix holds no bare blank.
struct CutCase {
  const char* what;
  std::string text;
  std::size_t maxWidth;
  std::string fits;  // the prefix that fits
  std::size_t width;
  std::size_t lastBlank;
};

constexpr std::size_t kNone = std::string_view::npos;

// In "ab cd ef" at 6 columns the prefix is "ab cd " and its last blank is byte 5. In the row of
// wide characters the blank is at byte 3 but has only 2 columns before it, and the cut comes at
// width 3 because the next character would need 5 of the 4 columns.
TEST(TextWidthTest, CutsAfterTheMostWholeClustersThatFit) {
  const CutCase cases[] = {
      {"ASCII", "abcdef", 3, "abc", 3, kNone},
      {"fits whole", "abc", 3, "abc", 3, kNone},
      {"wide character not split", "\u6771\u4eac\u90fd", 3, "\u6771", 2, kNone},
      {"combining marks kept", "e\u0301e\u0301x", 2, "e\u0301e\u0301", 2, kNone},
      {"cluster wider than the room", "\U0001f468\u200d\U0001f469x", 1, "", 0, kNone},
      {"family whole", "\U0001f468\u200d\U0001f469x", 2, "\U0001f468\u200d\U0001f469", 2, kNone},
      {"flags in pairs", "\U0001f1ef\U0001f1f5\U0001f1eb\U0001f1f7", 3, "\U0001f1ef\U0001f1f5", 2,
       kNone},
      {"zero-width cluster taken", "a\u200bb", 1, "a\u200b", 1, kNone},
      {"invalid bytes one by one", "\xff\xfe\x61\x62", 2, "\xff\xfe", 2, kNone},
      {"last blank", "ab cd ef", 6, "ab cd ", 6, 5},
      {"blank among wide", "\u6771 \u4eac\u90fd", 4, "\u6771 ", 3, 3},
      {"blank with a mark is no blank", "ab \u0301cd", 4, "ab \u0301c", 4, kNone},
  };
  for (const CutCase& c : cases) {
    const TextFit fit = FitWidth(c.text, c.maxWidth, kUtf8);
    EXPECT_EQ(c.text.substr(0, fit.size), c.fits) << c.what;
    EXPECT_EQ(fit.width, c.width) << c.what;
    EXPECT_EQ(fit.whole, c.fits == c.text) << c.what;
    EXPECT_EQ(fit.lastBlank, c.lastBlank) << c.what;
    if (c.lastBlank != kNone) {
      // Compared in columns, not bytes; the two differ as soon as a wide or accented character
      // stands before the blank.
      EXPECT_EQ(fit.lastBlankWidth, TextWidth(c.text.substr(0, c.lastBlank), kUtf8)) << c.what;
    }
  }
}

// The stop byte needs no room of its own: in the first text it would be the third column of two,
// yet it is found at offset 2. With "abc" before it, the part in front is already too wide, so no
// stop is reported. The first literal is split because "\x01cd" would be read as one hex escape.
TEST(TextWidthTest, StopByteCountsWhenThePartBeforeItFits) {
  for (TextMode mode : {TextMode::BYTES, kUtf8}) {
    EXPECT_EQ(FitWidth("ab\x01"
                       "cd",
                       2, mode, 1)
                  .stop,
              2u);
    EXPECT_EQ(FitWidth("abc\x01", 2, mode, 1).stop, kNone);
    EXPECT_EQ(FitWidth("\x01", 0, mode, 1).stop, 0u);
  }
  // `stop` is a byte offset: the character before it fills 2 columns but 3 bytes.
  EXPECT_EQ(FitWidth("\u6771\x01", 2, kUtf8, 1).stop, 3u);
}

// FitWidth and MeasureText against the clusters one by one, on random texts of ASCII runs
// (some ending before a combining mark that joins their last byte), wide and combining
// characters, blanks, controls and invalid bytes, at every width and with stop bytes that
// are and are not printable.
TEST(TextWidthTest, FitAndMeasureAgreeWithTheClustersOneByOne) {
  const std::string pieces[] = {"abc",     "x",      " ",      "  ",
                                "e\u0301", "\u6771", "\u00e9", "\U0001f468\u200d\U0001f469",
                                "\x01",    "\t",     "\xff",   "longer words here",
                                ";",       "a\u0308"};
  // The fixed seed makes a failing round repeat. The generator's sequence is set by the C++
  // standard, and plain `%` is used instead of a distribution, whose results may differ between
  // libraries.
  std::mt19937 random(11);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // From 0 to 9 pieces, so empty texts are tried too.
    const int count = static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    const int stopByte = round % 3 == 0 ? -1 : round % 3 == 1 ? 1 : ';';
    const std::size_t maxWidth = random() % 30;
    // The clusters one by one: the stop byte first, then the room.
    TextFit want;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t end = ClusterEnd(text, i, kUtf8);
      const std::size_t w = ClusterWidth(text.substr(i, end - i), kUtf8);
      // Must come before the room check: a stop byte right after a text that fills `maxWidth`
      // still counts, and the other order would break out without recording it.
      if (stopByte >= 0 && text[i] == static_cast<char>(stopByte)) {
        want.stop = i;
        break;
      }
      // At full width a zero-width cluster still passes, since it adds nothing; only a cluster
      // that needs a column ends the walk.
      if (want.width + w > maxWidth) break;
      // A blank carrying a mark ends past `i + 1` and so is not taken. The width is stored before
      // the blank's own column is added.
      if (end == i + 1 && text[i] == ' ') {
        want.lastBlank = i;
        want.lastBlankWidth = want.width;
      }
      want.width += w;
      i = end;
    }
    want.size = i;
    want.whole = i == text.size();
    // The walk notes blanks as it goes, but FitWidth reports one only when the text was cut for
    // lack of room, so a whole fit or a stop clears it.
    if (want.whole || want.stop != kNone) want.lastBlank = kNone;
    const TextFit fit = FitWidth(text, maxWidth, kUtf8, stopByte);
    const std::string what = "text \"" + text + "\" width " + std::to_string(maxWidth);
    ASSERT_EQ(fit.size, want.size) << what;
    ASSERT_EQ(fit.width, want.width) << what;
    ASSERT_EQ(fit.whole, want.whole) << what;
    ASSERT_EQ(fit.stop, want.stop) << what;
    ASSERT_EQ(fit.lastBlank, want.lastBlank) << what;
    if (want.lastBlank != kNone) {
      ASSERT_EQ(fit.lastBlankWidth, want.lastBlankWidth) << what;
    }
    // Checked in one direction only: a true `asWritten` promises that the prefix passes through
    // the output unchanged. TAB is not kept here, so a prefix holding one must not claim it.
    if (fit.asWritten) {
      ASSERT_EQ(Utf8Output(text.substr(0, fit.size), false), text.substr(0, fit.size)) << what;
    }
    // The whole text's width and widest cluster, cluster by cluster.
    std::size_t width = 0;
    std::size_t widest = 0;
    for (const std::string& cluster : Clusters(text)) {
      width += ClusterWidth(cluster, kUtf8);
      widest = std::max(widest, ClusterWidth(cluster, kUtf8));
    }
    const TextMeasure m = MeasureText(text, kUtf8);
    ASSERT_EQ(m.width, width) << what;
    ASSERT_EQ(m.widestCluster, widest) << what;
  }
}

// The text is 8 bytes long, 5 of ASCII and 3 for the last character. The cut at 6 falls inside
// that character, which bytes mode does not treat as a unit.
TEST(TextWidthTest, BytesModeFitIsTheBytePrefix) {
  const TextFit fit = FitWidth("ab cd\u6771", 6, TextMode::BYTES);
  EXPECT_EQ(fit.size, 6u);
  EXPECT_EQ(fit.lastBlank, 2u);
  EXPECT_FALSE(fit.whole);
}

// The blank at byte 1 carries the mark in bytes 2-3, so UTF-8 mode passes on to the bare one at
// byte 5. Bytes mode sees no marks and takes the first.
TEST(TextWidthTest, FindBlankSkipsBlanksThatCarryMarks) {
  EXPECT_EQ(FindBlank("a \u0301b c", 0, kUtf8), 5u);
  EXPECT_EQ(FindBlank("a \u0301b c", 0, TextMode::BYTES), 1u);
  EXPECT_EQ(FindBlank("abc", 0, kUtf8), kNone);
}

// C7h opens a two-byte sequence, but "a" cannot continue it, so C7h is written alone as its CP437
// character and the "a" survives. The cut-off E2 94 likewise becomes two characters.
TEST(TextWidthTest, Utf8OutputMapsInvalidAndControlBytes) {
  const struct {
    std::string text;
    bool keepTab;
    std::string written;
  } cases[] = {
      {"plain \u6771", false, "plain \u6771"},
      {"\x82t\x82", false, "\u00e9t\u00e9"},
      {"\xc7"
       "a",
       false, "\u255fa"},
      {"\xe2\x94", false, "\u0393\u00f6"},
      {"\x01\x02\x1b[1m\x7f", false, "\u263a\u263b\u2190[1m\u2302"},
      {"a\0b"s, false, "a b"},
      {"a\tb", true, "a\tb"},
      {"a\tb", false, "a\u25cbb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Output(c.text, c.keepTab), c.written) << c.text;
    // Compared with TAB kept whatever the row's own flag, because that is how IsPlainUtf8Output is
    // defined; both TAB rows are therefore plain.
    EXPECT_EQ(IsPlainUtf8Output(c.text), Utf8Output(c.text, true) == c.text) << c.text;
  }
}

TEST(TextWidthTest, UpperCasingUnderUtf8ChangesAsciiLettersOnly) {
  // U+0142 is C5 82; byte 82h is a CP437 letter that bytes mode upper-cases.
  EXPECT_EQ(UpperCase("a\u0142z", kUtf8), "A\u0142Z");
  // Bytes mode also changes the 82h inside the character, which is why the mode has to be passed
  // along with UTF-8 texts.
  EXPECT_NE(UpperCase("a\u0142z", TextMode::BYTES), "A\u0142Z");
  EXPECT_EQ(UpperChar('\x82', kUtf8), '\x82');
}

TEST(TextWidthTest, CodePointsAndCodes) {
  std::string out;
  // Covers each encoded length from one to four bytes, then the highest code point.
  for (char32_t cp : {U'A', U'\u00e9', U'\u2500', U'\U0001f600', U'\U0010ffff'}) {
    AppendCodePoint(out, cp);
  }
  EXPECT_EQ(out, "A\u00e9\u2500\U0001f600\U0010ffff");
  out.clear();
  for (unsigned char code : {0x41, 0x01, 0xc4, 0xff}) AppendCodeUtf8(out, code);
  // Code 01h stays a control byte here, whereas Utf8Output would write its glyph.
  EXPECT_EQ(out, "A\x01\u2500\u00a0");
}

// Only the complete three-byte mark is removed; its first two bytes alone are kept as text.
TEST(TextWidthTest, ByteOrderMark) {
  EXPECT_EQ(WithoutByteOrderMark("\xef\xbb\xbf/=x"), "/=x");
  EXPECT_EQ(WithoutByteOrderMark("\xef\xbb/=x"), "\xef\xbb/=x");
}

// Unicode's own grapheme break cases; every line whose code points the cluster walk sees as
// they are (no surrogates, which are not UTF-8, and no control, which stands alone here).
TEST(TextWidthTest, GraphemeBreaksMatchUnicodeTestFile) {
  std::ifstream file("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  if (!file) GTEST_SKIP() << "GraphemeBreakTest.txt not installed (Debian unicode-data)";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    // Without a '#', find gives npos and the whole line is kept.
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    std::string token;
    std::string text;
    std::vector<std::string> expected;
    bool usable = true;
    while (in >> token) {
      // C3 B7 is the division sign, which marks a break, and C3 97 the multiplication sign, which
      // marks none. A break opens a new expected cluster and each code point joins the last one,
      // so "÷ 0020 × 0308 ÷ 0020 ÷" gives a blank with its mark, a blank, and one empty entry.
      if (token == "\xc3\xb7") {  // a break
        expected.emplace_back();
      } else if (token != "\xc3\x97") {
        const char32_t cp = static_cast<char32_t>(std::stoul(token, nullptr, 16));
        if ((cp >= 0xd800 && cp <= 0xdfff) || cp < 0x20 || cp == 0x7f || cp == 0x85 ||
            (cp >= 0x80 && cp < 0xa0)) {
          usable = false;
        }
        std::string encoded;
        AppendCodePoint(encoded, cp);
        text += encoded;
        if (expected.empty()) expected.emplace_back();
        expected.back() += encoded;
      }
    }
    // Lines holding only a comment leave `text` empty and are passed over here as well.
    if (!usable || text.empty()) continue;
    expected.pop_back();  // the break at the end opens no cluster
    EXPECT_EQ(Clusters(text), expected) << line;
    ++checked;
  }
  // Without this the test would pass on a file from which no line could be used.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace common
