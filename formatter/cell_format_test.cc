/*
 * Checks how cell texts are cut into lines and aligned, in bytes mode and in UTF-8 mode, and how
 * numbers are placed so that their points line up. The line tests share one mechanism: a view of
 * the cell text is passed by reference from call to call, each call takes a line off its front,
 * and the loops run until the view is empty. AllLines and AllUtf8Lines wrap that loop for the
 * tables of cases, while buffers prefilled with dots show which bytes a placement left untouched.
 * The decimal test works in two steps, because the block must be widened by the whole column
 * before the first number is placed.
 */
#include "formatter/cell_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace formatter {
namespace {

const std::string BR(1, LINE_BREAK_MARK);
// The rule mark needs a break on both sides: a rule is expanded only when the cut line is that
// single byte, so "x" + HR + "y" gives three lines.
const std::string HR = BR + std::string(1, RULE_MARK) + BR;

// Every line NextCellLine gives for `text` until nothing is left; stops (and fails) when
// a call makes no progress.
std::vector<std::string> AllLines(std::string_view text, int width, int alignment,
                                  int numericAlignment = ALIGN_RIGHT, std::string_view rule = "-") {
  std::vector<std::string> lines;
  // An empty text gives no line at all, while a text of blanks enters the loop once and gives one
  // empty line.
  while (!text.empty()) {
    // The size is the measure of progress: a cut that left the view as long as before would keep
    // this loop running forever.
    const std::size_t before = text.size();
    lines.push_back(NextCellLine(text, width, alignment, numericAlignment, rule));
    if (text.size() >= before && !text.empty()) {
      ADD_FAILURE() << "no progress at width " << width;
      break;
    }
  }
  return lines;
}

// One cell text with the lines expected from it. The rule and the numeric alignment come last with
// defaults, so that a case names them only when it depends on them. The name becomes part of the
// test's name in the parameterised suites, so there it must be unique and made of letters and
// digits.
struct LinesCase {
  const char* name;
  std::string text;
  int width;
  int alignment;
  std::vector<std::string> lines;
  std::string rule = "-";
  int numericAlignment = ALIGN_RIGHT;
};

class NextCellLineTest : public ::testing::TestWithParam<LinesCase> {};

// The cell is cut until nothing remains, so a missing or surplus line fails as well as a wrong
// one.
TEST_P(NextCellLineTest, GivesTheLines) {
  const LinesCase& c = GetParam();
  EXPECT_EQ(AllLines(c.text, c.width, c.alignment, c.numericAlignment, c.rule), c.lines);
}

// A break counts one byte past the width, a blank does not. With width 5, "abcde" and a break at
// index 5 end the line there, since the search covers 6 bytes. In "ab cd ef" the blank at index 5
// lies outside the first 5 bytes, so the cut falls back to index 2 and gives "ab", then "cd ef". A
// break further off must wait: "aaa bbb" is first wrapped at its blank, and the break then ends
// "bbb".
INSTANTIATE_TEST_SUITE_P(
    Wrapping, NextCellLineTest,
    ::testing::Values(
        LinesCase{
            "HardCutsAWordLongerThanTheWidth", "abcdefghij", 4, ALIGN_LEFT, {"abcd", "efgh", "ij"}},
        LinesCase{"WrapsAtTheBlankBeforeABreakBeyondTheWidth",
                  "aaa bbb" + BR + "ccc",
                  5,
                  ALIGN_LEFT,
                  {"aaa", "bbb", "ccc"}},
        LinesCase{"TwoBreaksGiveAnEmptyLine",
                  "abc" + BR + BR + "def",
                  10,
                  ALIGN_LEFT,
                  {"abc", "", "def"}},
        LinesCase{"SearchesBlanksOnlyWithinTheWidth", "ab cd ef", 5, ALIGN_LEFT, {"ab", "cd ef"}},
        LinesCase{
            "TakesABreakRightAfterTheWidth", "abcde" + BR + "f", 5, ALIGN_LEFT, {"abcde", "f"}},
        LinesCase{"CutPartStartsTheNextLine", "abcdefgh ij", 5, ALIGN_LEFT, {"abcde", "fgh", "ij"}},
        LinesCase{"TrimsLineEndsButNotInnerBlanks", "  a   b  ", 10, ALIGN_LEFT, {"a   b"}},
        LinesCase{"DropsBlanksAfterABreak", "ab" + BR + "   cd", 10, ALIGN_LEFT, {"ab", "cd"}},
        LinesCase{"BlankTextGivesOneEmptyLine", "   ", 5, ALIGN_LEFT, {""}},
        LinesCase{"ZeroWidthCountsAsOne", "ab c", 0, ALIGN_LEFT, {"a", "b", "c"}},
        LinesCase{"NegativeWidthCountsAsOne", "xy", -7, ALIGN_RIGHT, {"x", "y"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule line fills the width whatever the alignment. With "=-" and width 7, three copies take 6
// columns and the fourth is cut after "=". An empty rule returns before any margin is placed, so
// even right alignment gives an empty line.
INSTANTIATE_TEST_SUITE_P(Rules, NextCellLineTest,
                         ::testing::Values(LinesCase{"RepeatsTheRuleAcrossTheWidth",
                                                     "x" + HR + "y",
                                                     7,
                                                     ALIGN_LEFT,
                                                     {"x", "-------", "y"}},
                                           LinesCase{"CutsARepeatedTwoCharacterRule",
                                                     "x" + HR + "y",
                                                     7,
                                                     ALIGN_CENTER,
                                                     {"   x", "=-=-=-=", "   y"},
                                                     "=-"},
                                           LinesCase{"EmptyRuleGivesAnEmptyLine",
                                                     "x" + HR + "y",
                                                     7,
                                                     ALIGN_RIGHT,
                                                     {"      x", "", "      y"},
                                                     ""},
                                           LinesCase{"RuleMarkBesideTextIsAnOrdinaryCharacter",
                                                     "a" + std::string(1, RULE_MARK),
                                                     5,
                                                     ALIGN_LEFT,
                                                     {"a" + std::string(1, RULE_MARK)}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Justifying doubles the gaps from the right until the width is reached. "a b c d" has 7 columns
// of 12, so 5 are missing: the first pass turns gaps 1, 1, 1 into 2, 2, 2, and the second gives
// the last 2 to the rightmost gap, making 2, 2, 4. The last line of a cell is left-aligned
// instead, and a line that reads as a number takes the numeric alignment even under justify.
// Centring rounds the left margin down: width 8 and 3 characters give 5 / 2 = 2.
INSTANTIATE_TEST_SUITE_P(
    Alignment, NextCellLineTest,
    ::testing::Values(
        LinesCase{"JustifiesByDoublingBlanksFromTheRight",
                  "a b c d efghijk",
                  12,
                  ALIGN_JUSTIFY,
                  {"a  b  c    d", "efghijk"}},
        LinesCase{"JustifiesOneGapOverSeveralPasses",
                  "one two" + BR + "x",
                  12,
                  ALIGN_JUSTIFY,
                  {"one      two", "x"}},
        LinesCase{"JustifyStopsAtTheWidth",
                  "The quick brown fox" + BR + "jumps",
                  20,
                  ALIGN_JUSTIFY,
                  {"The quick brown  fox", "jumps"}},
        LinesCase{"JustifyLeavesASingleLineCell", "a b", 12, ALIGN_JUSTIFY, {"a b"}},
        LinesCase{"JustifyLeavesALineWithoutBlanks",
                  "abc" + BR + "d e",
                  12,
                  ALIGN_JUSTIFY,
                  {"abc", "d e"}},
        LinesCase{"JustifiesTheLineBeforeARule",
                  "a b" + HR + "c",
                  5,
                  ALIGN_JUSTIFY,
                  {"a   b", "-----", "c"}},
        LinesCase{"JustifiedNumberTakesTheNumericAlignment",
                  "12" + BR + "x y",
                  6,
                  ALIGN_JUSTIFY,
                  {"    12", "x y"}},
        LinesCase{"CentresAt10", "abc", 10, ALIGN_CENTER, {"   abc"}},
        LinesCase{"CentresAt9", "abc", 9, ALIGN_CENTER, {"   abc"}},
        LinesCase{"CentresAt8", "abc", 8, ALIGN_CENTER, {"  abc"}},
        LinesCase{"RightAligns", "abc", 6, ALIGN_RIGHT, {"   abc"}},
        LinesCase{"AsIsLeavesTheLine", "abc", 6, ALIGN_ASIS, {"abc"}},
        LinesCase{
            "DefaultAndNoCellLeaveTheLine", "abc" + BR + "de", 6, ALIGN_DEFAULT, {"abc", "de"}},
        LinesCase{"NumberAlignmentIsPerLine", "12" + BR + "ab", 6, ALIGN_ASIS, {"    12", "ab"}},
        LinesCase{
            "NumberTakesCentreOverRight", "1,5", 8, ALIGN_RIGHT, {"  1,5"}, "-", ALIGN_CENTER}),
    [](const auto& info) { return std::string(info.param.name); });

// The line comes back as 3 characters, not 6: NextCellLine starts from a buffer of blanks and
// shrinks it to the count placed.
TEST(NextCellLineTest, CellWithNoCellCodeLeavesTheLine) {
  std::string_view text = "abc";
  EXPECT_EQ(NextCellLine(text, 6, 0, ALIGN_RIGHT, "-"), "abc");
  EXPECT_TRUE(text.empty());
}

TEST(NextCellLineTest, HandsBackTheRestAfterTheLine) {
  // The blanks at the end of the cell go with the first call, which trims both ends before
  // cutting. The blank after the break stays until the second call cuts at that break.
  const std::string cell = "aaa bbb" + BR + " ccc  ";
  std::string_view text = cell;
  EXPECT_EQ(NextCellLine(text, 5, ALIGN_LEFT, ALIGN_RIGHT, "-"), "aaa");
  EXPECT_EQ(text, "bbb" + BR + " ccc");
  EXPECT_EQ(NextCellLine(text, 5, ALIGN_LEFT, ALIGN_RIGHT, "-"), "bbb");
  EXPECT_EQ(text, "ccc");
}

// The width decides where the text is cut, the room only how many bytes of the aligned line are
// kept, so the two are set separately.
struct PlaceCase {
  const char* name;
  std::string text;
  int width;
  int alignment;
  std::size_t room;  // bytes of the area
  std::string area;  // the area after the call ("." marks bytes left untouched)
  std::string rest;  // what remains of the text
};

class PlaceCellLineTest : public ::testing::TestWithParam<PlaceCase> {};

// The area starts as dots: written bytes replace them, the rest stays as it was.
TEST_P(PlaceCellLineTest, WritesWhatFitsAndHandsBackTheRest) {
  const PlaceCase& c = GetParam();
  std::string area(c.room, '.');
  std::string_view text = c.text;
  const std::size_t used = PlaceCellLine(text, c.width, c.alignment, ALIGN_RIGHT, "=-", area);
  EXPECT_EQ(area, c.area);
  // The count is read off the expected area as the bytes before its first dot, or its whole size
  // without one. A case whose line held a dot itself would break this.
  EXPECT_EQ(used, c.area.substr(0, c.area.find('.')).size());
  EXPECT_EQ(text, c.rest);
}

// In the area of 3 bytes, the right-aligned "abc" of width 5 spends 2 bytes on its margin and
// keeps only "a". With no area at all the text still advances by 4 bytes, leaving "ef".
INSTANTIATE_TEST_SUITE_P(
    All, PlaceCellLineTest,
    ::testing::Values(
        PlaceCase{"LeftLineLeavesTheRestOfTheArea", "ab cd", 6, ALIGN_LEFT, 6, "ab cd.", ""},
        PlaceCase{"RightLineFillsTheArea", "ab", 5, ALIGN_RIGHT, 5, "   ab", ""},
        PlaceCase{"CentredLineHasOnlyItsLeftMargin", "ab", 7, ALIGN_CENTER, 7, "  ab...", ""},
        PlaceCase{"JustifiedLineFillsTheArea", "ab cd ef gh", 6, ALIGN_JUSTIFY, 6, "ab  cd",
                  "ef gh"},
        PlaceCase{"RuleFillsTheArea", std::string(1, RULE_MARK) + BR + "x", 5, ALIGN_LEFT, 5,
                  "=-=-=", "x"},
        PlaceCase{"NumberTakesTheNumericAlignment", "1,5", 5, ALIGN_LEFT, 5, "  1,5", ""},
        PlaceCase{"SmallerAreaTakesTheStartOfTheLine", "abc", 5, ALIGN_RIGHT, 3, "  a", ""},
        PlaceCase{"NoAreaStillCutsTheLine", "abcdef", 4, ALIGN_LEFT, 0, "", "ef"}),
    [](const auto& info) { return std::string(info.param.name); });

// The placement of a text with no mark against the general one: random texts of words,
// runs of blanks and numbers, line after line, in every alignment and in areas of the
// width, narrower and none.
TEST(PlacePlainCellLineTest, PlacesWhatPlaceCellLineDoes) {
  // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  // No piece may hold a mark, because PlacePlainCellLine is defined only for texts without one.
  // The 18-letter piece forces hard cuts at narrower widths.
  const std::string pieces[] = {
      "a", "bc", "defghij", "klmnopqrstuvwxyzab", " ", "   ", "1,234.5", "$12", "-.5", "7"};
  const int alignments[] = {ALIGN_LEFT, ALIGN_RIGHT, ALIGN_CENTER, ALIGN_JUSTIFY, ALIGN_ASIS};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    // Widths run from -1 to 23, so the clamping of widths below 1 is covered too.
    const int width = static_cast<int>(random() % 25) - 1;
    const int alignment = alignments[random() % std::size(alignments)];
    const std::size_t roomBytes = width < 1 ? 1 : static_cast<std::size_t>(width);
    // Every fifth round halves the room, and every seventh of the others has none.
    const std::size_t room = round % 5 == 0 ? roomBytes / 2 : round % 7 == 0 ? 0 : roomBytes;
    std::string_view general = text;
    std::string_view plain = text;
    // The limit ends the loop even if a cut made no progress; a long text at width 1 may also stop
    // here with some of it left.
    for (int line = 0; !general.empty() && line < 100; ++line) {
      std::string expected(room, '.');
      std::string got(room, '.');
      const std::size_t expectedUsed =
          PlaceCellLine(general, width, alignment, ALIGN_RIGHT, "=", expected);
      const std::size_t used = PlacePlainCellLine(plain, width, alignment, ALIGN_RIGHT, got);
      ASSERT_EQ(got, expected) << "text \"" << text << "\" width " << width << " line " << line;
      // The count is compared on its own because the pieces contain dots, so the buffer alone
      // cannot tell a written dot from an untouched one.
      ASSERT_EQ(used, expectedUsed);
      // Both views must agree after each line, or the next round would compare cuts of different
      // texts.
      ASSERT_EQ(plain, general);
    }
  }
}

// A justified line of more words than the placement keeps on the stack.
TEST(PlaceCellLineTest, JustifiesALineOfManyWords) {
  // The line has 71 words, beyond the 32 kept on the stack, so the word and gap lists move to the
  // heap at 32 words and double again at 64.
  std::string text;
  for (int i = 0; i < 70; ++i) text += "a ";
  text += "b " + std::string(200, 'c');  // the line is cut before the long word
  std::string expected;
  // The cut line is 70 * 2 + 1 = 141 bytes and the area 171. The 30 missing blanks go one each to
  // the 30 rightmost of the 70 gaps, those after words 40 to 69.
  for (int i = 0; i < 70; ++i) expected += i >= 40 ? "a  " : "a ";
  expected += "b";
  std::string area(expected.size(), '.');
  std::string_view rest = text;
  EXPECT_EQ(
      PlaceCellLine(rest, static_cast<int>(area.size()), ALIGN_JUSTIFY, ALIGN_RIGHT, "", area),
      area.size());
  EXPECT_EQ(area, expected);
  EXPECT_EQ(rest, std::string(200, 'c'));
}

// The same byte can be a mark under one convention and plain text under another: a line feed is
// ordinary in MARKED_TEXT but a break under MarksOf(true), where the other two bytes lose their
// meaning.
TEST(HoldsMarkTest, FindsTheMarksOfTheText) {
  EXPECT_FALSE(HoldsMark("plain text\t\n", MARKED_TEXT));
  EXPECT_TRUE(HoldsMark("a" + std::string(1, LINE_BREAK_MARK), MARKED_TEXT));
  EXPECT_TRUE(HoldsMark(std::string(1, RULE_MARK), MARKED_TEXT));
  EXPECT_TRUE(HoldsMark("a\nb", MarksOf(true)));
  EXPECT_FALSE(HoldsMark(std::string{LINE_BREAK_MARK, RULE_MARK}, MarksOf(true)));
}

TEST(NextCellLineTest, LongCellCostsLinearTime) {
  // A 10 MB cell: 5 MB without any blank, a break, then 5 MB of words.  No line may rescan
  // the rest of the cell.
  std::string text(5'000'000, 'x');
  text += BR;
  for (int i = 0; i < 500'000; ++i) text += "word word ";
  std::string_view rest = text;
  std::size_t lines = 0;
  std::size_t printed = 0;
  const auto start = std::chrono::steady_clock::now();
  while (!rest.empty()) {
    std::string line = NextCellLine(rest, 30, ALIGN_LEFT, ALIGN_RIGHT, "-");
    ASSERT_LE(line.size(), 30u);
    printed += line.size();
    ++lines;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // About 0.05 s optimised; a cut that rescanned the rest would take hours.  The bound leaves
  // room for the sanitizer build.
  EXPECT_LT(took.count(), 3.0);
  // 166,667 lines of x (the last of 20, ended by the break); six words a line after it.
  EXPECT_EQ(lines, 166'667u + 166'667u);
  // The five million x are counted in full. Of the million words, 999,996 fill 166,666 lines of
  // six, each 6 * 4 letters and 5 blanks, or 29 bytes; the last 4 words make 19.
  EXPECT_EQ(printed, 5'000'000u + 166'666u * 29 + 19);
}

struct NumberCase {
  const char* text;
  bool number;
};

class IsNumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IsNumberTextTest, FollowsTheNumberCharacters) {
  EXPECT_EQ(IsNumberText(GetParam().text), GetParam().number) << GetParam().text;
}

// The check looks at characters, not at values: a lone "-" or "$" passes, and so does "12-34",
// since a minus may stand anywhere. A comma may not come first, a "$" must, and a second point
// fails.
INSTANTIATE_TEST_SUITE_P(All, IsNumberTextTest,
                         ::testing::Values(NumberCase{"-12", true}, NumberCase{"1,234.50", true},
                                           NumberCase{"$1,000", true}, NumberCase{"12-34", true},
                                           NumberCase{".5", true}, NumberCase{"-", true},
                                           NumberCase{"$", true}, NumberCase{"12$", false},
                                           NumberCase{"1.2.3", false}, NumberCase{"1 000", false},
                                           NumberCase{"(5)", false}, NumberCase{"5%", false},
                                           NumberCase{",5", false}, NumberCase{"", false}));

}  // namespace
}  // namespace formatter

namespace formatter {
namespace {

// Every line NextCellLine gives in UTF-8 mode, as AllLines.
std::vector<std::string> AllUtf8Lines(std::string_view text, int width, int alignment,
                                      std::string_view rule = "-") {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // Progress holds even where a character is wider than the room, since the UTF-8 cut takes at
    // least one whole cluster.
    const std::size_t before = text.size();
    lines.push_back(
        NextCellLine(text, width, alignment, ALIGN_RIGHT, rule, common::TextMode::UTF8));
    if (text.size() >= before) {
      ADD_FAILURE() << "no progress at width " << width;
      break;
    }
  }
  return lines;
}

TEST(NextCellLineUtf8Test, MeasuresInDisplayColumns) {
  const LinesCase cases[] = {
      {"WrapsWideWords",
       "\u6771\u4eac \u5927\u962a",
       5,
       ALIGN_LEFT,
       {"\u6771\u4eac", "\u5927\u962a"}},
      {"HardCutNeverSplitsAWideCharacter",
       "\u6771\u4eac\u90fd",
       3,
       ALIGN_LEFT,
       {"\u6771", "\u4eac", "\u90fd"}},
      {"CombiningMarksStayWithTheirBase",
       "e\u0301e\u0301e\u0301",
       2,
       ALIGN_LEFT,
       {"e\u0301e\u0301", "e\u0301"}},
      {"RightAlignsByColumns", "Jos\u00e9", 6, ALIGN_RIGHT, {"  Jos\u00e9"}},
      {"CentresByColumns", "\u6771", 5, ALIGN_CENTER, {" \u6771"}},
      {"JustifiesByColumns",
       "\u00e9 \u00e9 \u00e9\u00e9\u00e9",
       4,
       ALIGN_JUSTIFY,
       {"\u00e9  \u00e9", "\u00e9\u00e9\u00e9"}},
      {"InvalidBytesAsCp437", "\x82t\x82", 5, ALIGN_LEFT, {"\u00e9t\u00e9"}},
      {"ControlsAsGlyphs", "a\x1b[m", 5, ALIGN_LEFT, {"a\u2190[m"}},
      {"RuleCutAtAClusterBoundary",
       std::string(1, RULE_MARK),
       5,
       ALIGN_LEFT,
       {"\u2550\u2564\u2550\u2564\u2550"},
       "\u2550\u2564"},
      {"WideRuleLeftShort", std::string(1, RULE_MARK), 3, ALIGN_LEFT, {"\u6771"}, "\u6771"},
      {"ForcedBreakAfterAWideCharacter", "\u6771" + BR + "x", 2, ALIGN_LEFT, {"\u6771", "x"}},
  };
  // The cases share one test, so the name is printed with a failure to tell them apart.
  for (const LinesCase& c : cases) {
    EXPECT_EQ(AllUtf8Lines(c.text, c.width, c.alignment, c.rule), c.lines) << c.name;
  }
}

TEST(AppendCellLineTest, PadsToTheRoomInColumns) {
  std::string out = "|";
  std::string_view text = "\u6771\u4eac x";
  // The wide pair takes 4 of the 5 columns, so one blank of padding follows. The second call adds
  // its margin of 2 behind it, which makes the three blanks before "x".
  AppendCellLine(text, 5, ALIGN_LEFT, ALIGN_RIGHT, "-", out);
  EXPECT_EQ(out, "|\u6771\u4eac ");
  EXPECT_EQ(text, "x");
  AppendCellLine(text, 3, ALIGN_RIGHT, ALIGN_RIGHT, "-", out);
  EXPECT_EQ(out, "|\u6771\u4eac   x");
  EXPECT_TRUE(text.empty());
}

TEST(DataTextTest, OnlyLineFeedIsAMark) {
  const std::string data = std::string("a\x01") + BR + "\x02\n" + std::string(1, RULE_MARK) + "\nb";
  std::string_view text = data;
  std::vector<std::string> lines;
  std::string line(6, ' ');
  while (!text.empty()) {
    // The buffer is reused without being cleared, so bytes of an earlier line may remain behind
    // the new one; only the returned count belongs to this line.
    lines.emplace_back(line.data(),
                       PlaceCellLine(text, 6, ALIGN_LEFT, ALIGN_RIGHT, "-", line, DATA_TEXT));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a\x01\x01\x02", "\x02", "b"}));
}

// Without a point the part ends after the last digit, so the minus of "12-" falls to the right of
// the point's column. Without any digit the whole text counts, as for "-". With two points the
// first one decides.
TEST(DecimalBlockTest, IntegerPartEndsAtThePoint) {
  const struct {
    const char* number;
    std::size_t integer;
  } cases[] = {
      {"1,234.50", 5}, {".5", 0}, {"12", 2}, {"$39.9", 3},  {"12-", 2},
      {"1.2-", 1},     {"-", 1},  {"$", 1},  {"-12.5.", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegerPartWidth(c.number), c.integer) << c.number;
}

// A byte that is no break under DATA_TEXT still rules a cell out when it is not a number
// character, as "12\x01" shows.
TEST(DecimalBlockTest, NumberCellsAreSingleLineNumbers) {
  EXPECT_EQ(NumberCell("  12.5 ", MARKED_TEXT), "12.5");
  EXPECT_EQ(NumberCell("12" + BR + "5", MARKED_TEXT), "");
  EXPECT_EQ(NumberCell("12\n5", DATA_TEXT), "");
  EXPECT_EQ(NumberCell("12\x01", DATA_TEXT), "");
  EXPECT_EQ(NumberCell("12 5", MARKED_TEXT), "");
}

TEST(DecimalBlockTest, PointsLineUpInARightAlignedBlock) {
  DecimalBlock block;
  // The two widths come from different numbers: 5 from "1,250.00" and 4 from ".125". The block is
  // therefore 9 wide, more than any single number.
  for (const char* number : {"1,250.00", "84.17", ".125", "7"}) WidenBlock(block, number);
  EXPECT_EQ(block.integerWidth, 5u);
  EXPECT_EQ(block.restWidth, 4u);
  std::vector<std::string> placed;
  for (const char* number : {"1,250.00", "84.17", ".125", "7"}) {
    std::string area(11, '.');
    // The lead is 11 - 9 + 5 less the number's own integer part: 2 for "1,250.00", 5 for "84.17",
    // 7 for ".125" and 6 for "7". Nothing is padded on the right, so the buffer is cut to the
    // returned count.
    area.resize(PlaceDecimalNumber(number, 11, block, area));
    placed.push_back(area);
  }
  EXPECT_EQ(placed,
            (std::vector<std::string>{"  1,250.00", "     84.17", "       .125", "      7"}));
}

}  // namespace
}  // namespace formatter
