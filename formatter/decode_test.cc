#include "formatter/decode.h"

#include <gtest/gtest.h>

#include <string>

namespace formatter {
namespace {

struct DecodeCase {
  const char* name;
  std::string given;
  std::string expected;
};

class DecodeTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextTest, Decodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DecodeText(c.given), c.expected) << c.given;
}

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
        // Line breaks.
        DecodeCase{"BreaksInEveryCase", "x<br>y<BR>z<Br>w<bR>", "x\r\ny\r\nz\r\nw\r\n"},
        DecodeCase{"BreakAlone", "<BR>", "\r\n"},
        DecodeCase{"BreakFromCodes", "&H3C42523E", "\r\n"},
        DecodeCase{"NestedAngles", "<<BR>>", "<\r\n>"},
        DecodeCase{"NotABreak", "<B R> <BR <BRR>", "<B R> <BR <BRR>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeTextTest, LongTextsStayLinear) {
  // Quadratic replacement would take minutes here.
  const std::string forms[] = {"<br>", "<Br>", "<bR>", "<BR>"};
  std::string given;
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    given += forms[i % 4];
    given += "&H41 ";
    expected += "\r\nA";
  }
  EXPECT_EQ(DecodeText(given), expected);
}

}  // namespace
}  // namespace formatter
