/*
 * Checks the text decoder from several sides that back each other up. Tables of given and expected
 * texts pin single rules, first in byte mode and later in UTF-8 mode, both built on the same case
 * struct. A slow decoder written out one position at a time then serves as a reference, and is
 * compared with the real one over a large set of combined fragments. The last test ties
 * DecodesUnchanged to DecodeText, so that the shortcut and the decoding cannot drift apart.
 */
#include "formatter/decode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/strings.h"

namespace formatter {
namespace {

// The texts are std::string so that they can hold a NUL byte; such a case needs the constructor
// with a length, as a bare literal would end at the NUL. The name becomes part of a test's name in
// the parameterized suite, so there it must be unique and made of letters, digits or underscores.
struct DecodeCase {
  const char* name;
  std::string given;
  std::string expected;
};

class DecodeTextTest : public ::testing::TestWithParam<DecodeCase> {};

// No mode is passed, so these cases run in byte mode, where code 255 is the single byte FFh.
TEST_P(DecodeTextTest, Decodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DecodeText(c.given), c.expected) << c.given;
}

// A digit without a partner ends the hex string and stays as text: in "A&H4142B" the pairs 41 and
// 42 give "AB", then the last "B" is paired with the blank assumed past the end, fails and is
// kept, giving "AABB". The longest null text has 23 characters, the whole list without its outer
// marks; one more "^" makes 24 and the text stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextTest,
    ::testing::Values(
        // Hexadecimal strings.
        DecodeCase{"UnpairedDigitEndsHex", "A&H4142B", "AABB"},
        DecodeCase{"PairAfterPairs", "A&H4142BC", "AAB\xBC"},
        DecodeCase{"BlankEndingHexIsDropped", "&H41 BC", "ABC"},
        DecodeCase{"HexAtEnd", "BC&H41", "BCA"}, DecodeCase{"OddDigitCount", "&H414", "A4"},
        DecodeCase{"HexRestarts", "&H41&H42", "AB"},
        DecodeCase{"HexRestartsAfterBlank", "&H41 &H42", "AB"},
        DecodeCase{"LowerCaseHex", "&h4a4B", "JK"},
        DecodeCase{"PartnerDigitUpperCasedThroughCodePage", "&H4\xA6", "\x4A"},
        DecodeCase{"TabCode", "Tab:&H09end", "Tab:\tend"},
        DecodeCase{"AmpersandHAlwaysStartsHex", "Smith&Hughes", "Smithughes"},
        DecodeCase{"NonDigitAfterHexMark", "&HZZ", "ZZ"}, DecodeCase{"HexMarkAlone", "&H", ""},
        DecodeCase{"HexMarkAtEnd", "ab&H", "ab"},
        DecodeCase{"OnlyOneBlankIsDropped", "&H41  b c", "A b c"},
        DecodeCase{"NulFromHex", "a&H00b", std::string("a\0b", 3)},
        // Decimal codes.
        DecodeCase{"DecimalCode", "\\065BC", "ABC"}, DecodeCase{"TooFewDigits", "\\65", "\\65"},
        DecodeCase{"FourthDigitIsText", "\\0659", "A9"},
        DecodeCase{"HexSurvivesDecimal", "&H41\\06642", "ABB"},
        DecodeCase{"HighestCode", "\\255", "\xFF"},
        DecodeCase{"CodeZero", "x\\000", std::string("x\0", 2)},
        DecodeCase{"AboveByteRangeStaysText", "\\256 \\999x", "\\256 \\999x"},
        DecodeCase{"AboveByteRangeEndsHex", "&H41\\30042", "A\\30042"},
        // Null words.
        DecodeCase{"NullWord", "null", ""}, DecodeCase{"NoneInParentheses", "(None)", ""},
        DecodeCase{"NullWordFromCodes", "&H4E554C4C", ""},
        DecodeCase{"AdjacentListWords", "NULL^NONE", ""},
        DecodeCase{"AdjacentListWordsParenthesised", "NONE^(NULL)", ""},
        DecodeCase{"PartOfAWord", "ULL", "ULL"}, DecodeCase{"PrefixOfAWord", "NUL", "NUL"},
        DecodeCase{"CaretAlone", "^", "^"},
        DecodeCase{"NullWordBeforeBreak", "NULL<BR>", "NULL\r\n"}, DecodeCase{"EmptyText", "", ""},
        DecodeCase{"LongestJoinedNullWords", "null^none^(null)^(none)", ""},
        DecodeCase{"JoinedWordsWithTheOuterMark", "NULL^NONE^(NULL)^(NONE)^",
                   "NULL^NONE^(NULL)^(NONE)^"},
        DecodeCase{"NullWordThroughCodePageCapitals", "N\xA7NE", ""},
        DecodeCase{"NullWordWithBlank", "NULL ", "NULL "},
        // Line breaks.
        DecodeCase{"BreaksInEveryCase", "x<br>y<BR>z<Br>w<bR>", "x\r\ny\r\nz\r\nw\r\n"},
        DecodeCase{"BreakAlone", "<BR>", "\r\n"},
        DecodeCase{"BreakFromCodes", "&H3C42523E", "\r\n"},
        DecodeCase{"NestedAngles", "<<BR>>", "<\r\n>"},
        DecodeCase{"NotABreak", "<B R> <BR <BRR>", "<B R> <BR <BRR>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The decoding rules applied one position at a time, with the null-word test and the
// line-break loop as stated: the reference for the decoder, which copies whole runs of
// ordinary text and tests null words on a small buffer.
std::string DecodeOneByOne(std::string_view text) {
  const std::size_t n = text.size();
  // Reading past the end gives a blank, which is no digit of either kind, so a code cut off by the
  // end of the text fails its test without a bounds check.
  auto at = [&](std::size_t i) { return i < n ? text[i] : ' '; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
  };
  std::string out;
  bool hexMode = false;
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    // Computed before the characters are known to be digits, so it means something only in the
    // branch that tests all three first. For "\065" it is 0 * 100 + 6 * 10 + 5 = 65, "A".
    const int code = (at(i + 1) - '0') * 100 + (at(i + 2) - '0') * 10 + (at(i + 3) - '0');
    // The order of the branches is part of the rules: both kinds of code are tried before a hex
    // pair. The decimal branch leaves hexMode alone, so in "&H41\06642" the 42 is still read as a
    // pair.
    if (c == '&' && common::UpperChar(at(i + 1)) == 'H') {
      hexMode = true;
      i += 2;
    } else if (c == '\\' && digit(at(i + 1)) && digit(at(i + 2)) && digit(at(i + 3)) &&
               code <= 255) {
      out += static_cast<char>(code);
      i += 4;
    } else if (hexMode && hex(c) >= 0 && hex(common::UpperChar(at(i + 1))) >= 0) {
      out += static_cast<char>(hex(c) * 16 + hex(common::UpperChar(at(i + 1))));
      i += 2;
    } else {
      // Has to test hexMode before the next line clears it: a blank is dropped only when it ends a
      // hex string.
      if (!hexMode || c != ' ') out += c;
      hexMode = false;
      ++i;
    }
  }
  // The marks force a match on whole words: "ULL" becomes "^ULL^", which the list does not hold.
  // An empty result becomes "^^", which is not there either.
  const std::string marked = "^" + common::UpperCase(out) + "^";
  if (std::string_view("^NULL^NONE^(NULL)^(NONE)^").find(marked) != std::string_view::npos) {
    return {};
  }
  for (std::size_t at = common::UpperCase(out).find("<BR>"); at != std::string::npos;
       at = common::UpperCase(out).find("<BR>")) {
    // The spelling found in the upper-cased copy is cut from `out` itself, so its own letter case
    // is what gets replaced; the loop goes on until no spelling is left.
    common::REPLACST(out, out.substr(at, 4), "\r\n");
  }
  return out;
}

// Every text of up to three pieces: codes cut at every place, runs of plain text between
// and around them, null words and breaks.
TEST(DecodeTextTest, AgreesWithDecodingOnePositionAtATime) {
  // Built with a length, since the literal "\0" alone would give an empty string.
  const std::string nul(1, '\0');
  // The empty piece brings in the texts of one and two pieces, and 30 pieces give 27,000 texts.
  // Some rules appear only once pieces are joined: "\0" and "65" make "\065", and "&H3C" with
  // "42523E" decodes to "<BR>", which then becomes CR LF.
  const std::vector<std::string> pieces = {
      "",   "a",     " ",      "&",     "&H",   "&h4",    "41",     "4g",   "\\",     "\\0",
      "65", "\\256", "\\1009", "x&Hzz", "NULL", "n",      "\xA7NE", "\xA6", "(NONE)", "^",
      "<",  "bR",    ">",      "<br>",  "&H3C", "42523E", nul,      "\xFF", "word ",  "\r\n"};
  // Lives outside the loops so that each call finds the preceding text's result in it.
  std::string out;
  for (const std::string& a : pieces) {
    for (const std::string& b : pieces) {
      for (const std::string& c : pieces) {
        const std::string text = a + b + c;
        const std::string expected = DecodeOneByOne(text);
        ASSERT_EQ(DecodeText(text), expected) << text;
        // The form that reuses its buffer replaces whatever the buffer held.
        DecodeText(text, out);
        ASSERT_EQ(out, expected) << text;
      }
    }
  }
}

TEST(DecodeTextTest, LongTextsStayLinear) {
  // Quadratic replacement would take minutes here.
  const std::string forms[] = {"<br>", "<Br>", "<bR>", "<BR>"};
  std::string given;
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    given += forms[i % 4];
    // The blank ends the hex string and is dropped, so each round adds CR LF and "A" to the
    // expected text.
    given += "&H41 ";
    expected += "\r\nA";
  }
  EXPECT_EQ(DecodeText(given), expected);
}

}  // namespace
}  // namespace formatter

namespace formatter {
namespace {

TEST(DecodeTextUtf8Test, CodesGiveCp437CharactersAndCodePoints) {
  // A code point takes at most six digits: "&U+0000411" reads 000041, "A", and leaves the last "1"
  // as text. Fewer than four digits, zero, surrogates and values above 10FFFF leave the escape as
  // it stands.
  const DecodeCase cases[] = {
      {"DecimalHighCode", "/RULE=\\196", "/RULE=\u2500"},
      {"DecimalAsciiCode", "\\065", "A"},
      {"HexHighCode", "&HC4C4", "\u2500\u2500"},
      {"HexControlStaysAByte", "&H01", "\x01"},
      {"CodePoint", "Caf&U+00E9", "Caf\u00e9"},
      {"LowerCaseDigitsAndU", "&u+00e9", "\u00e9"},
      {"SixDigits", "&U+01F600!", "\U0001f600!"},
      {"LongestRunOfSix", "&U+0000411", "A1"},
      {"FourDigitsThenText", "&U+00E9G", "\u00e9G"},
      {"BlankAfterIsKept", "&U+00E9 x", "\u00e9 x"},
      {"EndsARunningHexString", "&H41&U+00E9", "A\u00e9"},
      {"TooFewDigits", "&U+E9", "&U+E9"},
      {"Surrogate", "&U+D800", "&U+D800"},
      {"Zero", "&U+0000", "&U+0000"},
      {"BeyondUnicode", "&U+110000", "&U+110000"},
      {"HighestCodePoint", "&U+10FFFF", "\U0010ffff"},
      {"PartnerDigitNotUpperCasedThroughCodePage", "&H4\xA6", "4\xA6"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(DecodeText(c.given, common::TextMode::UTF8), c.expected) << c.name;
  }
  // Without /UTF8 "&U+" is plain text.
  EXPECT_EQ(DecodeText("&U+00E9"), "&U+00E9");
}

}  // namespace
}  // namespace formatter

namespace formatter {
namespace {

// The scans store a text as it stands when DecodesUnchanged says so: it must never say so
// of a text that DecodeText changes, in either mode.
TEST(DecodesUnchangedTest, SaysSoOnlyOfTextsTheDecodingGivesBack) {
  // `unchanged` is the answer expected from DecodesUnchanged, not whether decoding alters the
  // text: "a&b" decodes to itself, yet the answer is false because one "&" is enough.
  struct Case {
    std::string text;
    bool unchanged;
  };
  const std::string longPlain(100, 'w');
  const Case cases[] = {
      {"plain text ", true},
      {"", true},
      {"\r\n", true},  // CR LF is no code; turning it into a break is the scan's own step
      {std::string("a\0b", 3), true},
      {"nothing", true},
      {"Nul", true},
      {"N", true},
      {"Caf\xC3\xA9 \xE2\x98\xBA", true},
      {"\xA6\x98", true},
      {longPlain, true},
      {"&", false},
      {"a&b", false},
      {"ends with &", false},
      {"&H41", false},
      {"\\", false},
      {"x\\", false},
      {"\\065", false},
      {"<", false},
      {"a<", false},
      {"<BR>", false},
      {"<br>", false},
      {"x<bR>y", false},
      {std::string("\0&", 2), false},
      {"null", false},
      {"nULl", false},
      {"NULL^NONE", false},
      {"(None)", false},
      {"Caf&U+00E9", false},
      {longPlain + "&", false},
      {longPlain + "\\", false},
      {"<" + longPlain, false},
  };
  for (const common::TextMode mode : {common::TextMode::BYTES, common::TextMode::UTF8}) {
    for (const Case& c : cases) {
      EXPECT_EQ(DecodesUnchanged(c.text, mode), c.unchanged) << c.text;
      // Asks the function again instead of reading c.unchanged, so a wrong "true" is also put
      // through the decoder.
      if (DecodesUnchanged(c.text, mode)) {
        EXPECT_EQ(DecodeText(c.text, mode), c.text) << c.text;
      }
    }
  }
}

}  // namespace
}  // namespace formatter
