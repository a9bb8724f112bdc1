/*
 * Checks the layout in three stages: text measures on plain strings, column widths and messages on
 * hand-made measures, and whole tables through a cell store. The width cases call ComputeWidths,
 * AdjustColumns and FinishLayout in the order RenderTable does, on a LayoutRun whose console and
 * output are strings. The expected numbers depend on one another through rounding and
 * redistribution, so a changed rule can show up in several cases.
 */
#include "formatter/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/early_end.h"
#include "common/keyboard.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// A string and not a char, because a literal plus a char would be pointer arithmetic instead of
// concatenation.
const std::string BR(1, LINE_BREAK_MARK);

struct TextCase {
  const char* name;
  std::string text;
  std::string expanded;
};

class ExpandTabsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ExpandTabsTest, ExpandsToStopsOfEight) {
  EXPECT_EQ(ExpandTabs(GetParam().text), GetParam().expanded);
}

// In "a\t\tb" the first TAB adds 7 blanks and the second 8, together 15. The NUL case passes its
// lengths, since a plain literal would end at the NUL; the NUL takes a column, so its TAB adds 6.
INSTANTIATE_TEST_SUITE_P(
    All, ExpandTabsTest,
    ::testing::Values(
        TextCase{"NoTabUnchanged", "a b" + BR + "c", "a b" + BR + "c"},
        TextCase{"TabAfterTwoCharacters", "ab\tc", "ab      c"},
        TextCase{"TabAtPositionOne", "\tx", "        x"},
        TextCase{"TabAtPositionEight", "abcdefg\tx", "abcdefg x"},
        TextCase{"TabsInARow", "a\t\tb", "a" + std::string(15, ' ') + "b"},
        TextCase{"StopsCountPerLine", "abc\td" + BR + "\te", "abc     d" + BR + "        e"},
        TextCase{"KeepsNulBytes", std::string("a\0\tb", 4), std::string("a\0      b", 9)}),
    [](const auto& info) { return std::string(info.param.name); });

struct WidestCase {
  const char* name;
  std::string text;
  int widest;
};

class WidestLineTest : public ::testing::TestWithParam<WidestCase> {};

TEST_P(WidestLineTest, MeasuresTheWidestLine) {
  EXPECT_EQ(WidestLine(ExpandTabs(GetParam().text)), GetParam().widest);
  // The layout's measure of the cell as stored: TABs expanded there, and a line's width
  // taken alike whether the text has breaks or not.
  ColumnMeasures measures;
  MeasureInto(measures, 2, GetParam().text, false, false, common::TextMode::BYTES);
  EXPECT_EQ(measures.widest[2], GetParam().widest);
}

// "ab\tc" is 2 + 6 + 1 = 9 wide, and "d\te" 1 + 7 + 1 = 9. A TAB at the start of a line becomes
// eight blanks, which are then dropped as leading blanks, leaving 2 for "ab".
INSTANTIATE_TEST_SUITE_P(
    All, WidestLineTest,
    ::testing::Values(WidestCase{"LaterLineWider", "abc" + BR + "defgh", 5},
                      WidestCase{"BlanksBeforeABreakCount", "abc  " + BR + "x", 5},
                      WidestCase{"LeadingBlanksOfEveryLineDoNotCount", "  abc" + BR + "   de", 3},
                      WidestCase{"OnlyBlanks", "    ", 0}, WidestCase{"Empty", "", 0},
                      WidestCase{"EmptyLastLine", "a" + BR + BR, 1},
                      WidestCase{"TabInsideALine", "ab\tc", 9},
                      WidestCase{"TabAtALineStartAddsNothing", "x" + BR + "\tab", 2},
                      WidestCase{"OneLineTrimmed", "  abc  ", 3},
                      WidestCase{"TabAfterABreak", "abc" + BR + "d\te", 9}),
    [](const auto& info) { return std::string(info.param.name); });

// A run context whose console and output are strings.
struct LayoutRun {
  // The order matters: members are built as declared, and the console takes consoleText, the
  // context the console and keyboard.
  common::StringSink consoleText;
  common::Console console{consoleText, common::ConsoleMode{}};
  common::NoKeyboard keyboard;
  RunContext ctx{console, keyboard};
  common::StringSink output;

  LayoutRun() {
    ctx.settings.pageWidth = 80;
    ctx.settings.rule = "-";
    ctx.output = &output;
  }

  // Index 0 of columnWidths is unused, so the copy starts one on and ends with column columnCount.
  std::vector<int> Widths() const {
    return {ctx.layout.columnWidths.begin() + 1,
            ctx.layout.columnWidths.begin() + 1 + ctx.layout.columnCount};
  }
};

// Cases fill these fields by position, so a case can stop after the last field it needs and leave
// the rest at their defaults; a field added in the middle would shift the values of the longer
// cases.
struct WidthCase {
  const char* name;
  std::vector<int> widest;  // per column, from column 1
  std::vector<int> widths;
  std::string adjust = {};
  std::string messages = {};
  int width = 80;
  int pageWidth = 132;
  int buffer = 1;
  int pageWidthAfter = 132;
};

class LayoutWidthsTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(LayoutWidthsTest, GivesTheseWidths) {
  const WidthCase& c = GetParam();
  LayoutRun run;
  run.ctx.settings.width = c.width;
  run.ctx.settings.pageWidth = c.pageWidth;
  run.ctx.settings.buffer = c.buffer;
  run.ctx.settings.columnAdjust = c.adjust;
  std::array<int, MAX_COLUMNS + 1> widest{};
  for (std::size_t i = 0; i < c.widest.size(); ++i) widest[i + 1] = c.widest[i];

  ComputeWidths(run.ctx, widest, static_cast<int>(c.widest.size()));
  AdjustColumns(run.ctx);
  FinishLayout(run.ctx);

  EXPECT_EQ(run.Widths(), c.widths);
  int total = 0;
  for (int w : c.widths) total += w;
  EXPECT_EQ(run.ctx.layout.tableWidth, total);
  EXPECT_EQ(run.ctx.layout.boundaryTemplate.size(), static_cast<std::size_t>(total));
  EXPECT_EQ(run.consoleText.text, c.messages);
  EXPECT_EQ(run.ctx.settings.pageWidth, c.pageWidthAfter);
  EXPECT_EQ(run.ctx.settings.width, c.width);
}

// Buffer 1 makes a natural width the widest line plus 3, plus 4 in column 1. With width 90 the
// three wide columns share (90 - 20) / 3, rounded to 23; column 2 is capped at 22, and the 2 left
// over bring the last column to 25. With width 25 the columns take 14 and 7, and the 4 left over
// stay unused. With buffer 3 the share is (80 - 18) / 2 = 31.
INSTANTIATE_TEST_SUITE_P(
    Automatic, LayoutWidthsTest,
    ::testing::Values(
        // Natural 14, 43, 53; average 27; share (80 - 14) / 2 = 33.
        WidthCase{"NarrowColumnKeepsItsWidthWideOnesShare", {10, 40, 50}, {14, 33, 33}},
        // Average 90 / 4 = 22.5 -> 22: natural 22 is wide.  (23 would make it narrow.)
        WidthCase{"AverageHalfGoesToEvenBelow", {16, 19, 100, 100}, {20, 22, 23, 25}, "", "", 90},
        // Average 70 / 4 = 17.5 -> 18: natural 17 is narrow.
        WidthCase{"AverageHalfGoesToEvenAbove", {11, 14, 100, 100}, {15, 17, 19, 19}, "", "", 70},
        WidthCase{"OvershootTakenFromTheLastColumn", {100, 100, 100}, {27, 27, 26}},
        WidthCase{"LeftoverAboveThreeLeavesTheTableNarrower", {10, 20}, {14, 23}},
        // Average 24 / 2 = 12; column 1 is wide but capped at its natural 14, leaving 3.
        WidthCase{"LeftoverOfThreeGoesToTheLastColumn", {10, 4}, {14, 10}, "", "", 24},
        WidthCase{"LeftoverOfFourStays", {10, 4}, {14, 7}, "", "", 25},
        WidthCase{"OneColumn", {5}, {9}},
        WidthCase{"WiderBuffer", {10, 40, 50}, {18, 31, 31}, "", "", 80, 132, 3}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Adjusted, LayoutWidthsTest,
    ::testing::Values(
        WidthCase{"SetAndWidenThenTheRestFromTheLastColumn", {10, 40, 50}, {20, 38, 22}, "@20+5"},
        WidthCase{"MinusLeavingNoTextRoomRefused",
                  {10, 5, 50},
                  {14, 8, 53},
                  "+0-5",
                  "Specification for column 2 results in too small of a column; ignoring\n"},
        WidthCase{"MinusLeavingOneCharacterTaken", {10, 5, 50}, {14, 4, 57}, "+0-4"},
        WidthCase{"StubColumnNeedsOneMore",
                  {4, 50},
                  {8, 53},
                  "-4",
                  "Specification for column 1 results in too small of a column; ignoring\n"},
        WidthCase{"StubColumnMinusTaken", {4, 50}, {5, 56}, "-3"},
        WidthCase{"ItemsBeyondTheLastColumnIgnored", {10, 40, 50}, {14, 33, 33}, "+0+0+0+5"},
        // "+-3" is one item; the correction -3 / 2 = -1.5 rounds to -2.
        WidthCase{"SignAfterTheIndicatorBelongsToTheValue",
                  {10, 40, 50},
                  {11, 35, 35},
                  "+-3",
                  "Had to expand /WIDTH= specification to /WIDTH=81\n"},
        // "@1E" is one item of value 1 (then raised to one character of text), "+2" the next.
        WidthCase{"EachItemReadFromItsOwnText",
                  {10, 40, 50},
                  {5, 35, 44},
                  "@1E+2",
                  "Had to expand /WIDTH= specification to /WIDTH=84\n"},
        WidthCase{"RedistributionStopsAtTwoBlanksAndABoundary",
                  {10, 40, 50},
                  {76, 4, 4},
                  "@76",
                  "Had to expand /WIDTH= specification to /WIDTH=84\n"},
        WidthCase{"FractionRounded", {10, 40, 50}, {20, 38, 22}, "@19.5+5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three items for three columns leave no column to absorb the change, so 34 + 33 + 33 = 100
// stands. A page width of 132 is left alone, one of 80 is raised to 100 with a different message.
// With width 0 the shares are 0, and the minimum widths 5 and 4 alone give the 9.
INSTANTIATE_TEST_SUITE_P(
    Expanded, LayoutWidthsTest,
    ::testing::Values(WidthCase{"WithinThePageWidth",
                                {10, 40, 50},
                                {34, 33, 33},
                                "@34@33@33",
                                "Had to expand /WIDTH= specification to /WIDTH=100\n"},
                      WidthCase{"BeyondThePageWidth",
                                {10, 40, 50},
                                {34, 33, 33},
                                "@34@33@33",
                                "/WIDTH= and /PAGEW= settings both expanded to 100.\n",
                                80,
                                80,
                                1,
                                100},
                      // Shares of 4 leave column 1 no text room; it is raised to 5.
                      WidthCase{"TwentyColumnsRaisedToOneCharacter", std::vector<int>(20, 5),
                                [] {
                                  std::vector<int> w(20, 4);
                                  w[0] = 5;
                                  return w;
                                }(),
                                "", "/WIDTH= and /PAGEW= settings both expanded to 81.\n", 80, 80,
                                1, 81},
                      WidthCase{"ZeroWidthRaisesEveryColumn",
                                {3, 3},
                                {5, 4},
                                "",
                                "/WIDTH= and /PAGEW= settings both expanded to 9.\n",
                                0,
                                0,
                                1,
                                9}),
    [](const auto& info) { return std::string(info.param.name); });

// Widths of 14, 33 and 33 end at 14, 47 and 80, so the boundary codes sit one index before. The
// width and buffer come from the defaults of the settings, which LayoutRun leaves alone.
TEST(LayoutTemplateTest, MarksEdgesAndBoundaries) {
  LayoutRun run;
  std::array<int, MAX_COLUMNS + 1> widest{0, 10, 40, 50};
  ComputeWidths(run.ctx, widest, 3);
  FinishLayout(run.ctx);
  std::string expected(80, '\x02');
  expected[0] = '\x01';
  expected[13] = '\x03';
  expected[46] = '\x04';
  expected[79] = '\x05';
  EXPECT_EQ(run.ctx.layout.boundaryTemplate, expected);
}

// The only column is both first and last, and the code for the last column wins. Text 5 wide with
// buffer 1 gives 9 positions.
TEST(LayoutTemplateTest, OneColumnHasNoStubBoundary) {
  LayoutRun run;
  std::array<int, MAX_COLUMNS + 1> widest{0, 5};
  ComputeWidths(run.ctx, widest, 1);
  FinishLayout(run.ctx);
  EXPECT_EQ(run.ctx.layout.boundaryTemplate, "\x01\x02\x02\x02\x02\x02\x02\x02\x05");
}

class RenderTableTest : public ::testing::Test {
 protected:
  void SetUp() override { store.Create(::testing::TempDir()); }
  common::CellStore store;
  LayoutRun run;
};

TEST_F(RenderTableTest, AllEmptyCellsWriteNothingAndKeepTheLayout) {
  // Values the empty cells could not give, so the checks below tell a kept layout from a
  // recomputed one.
  run.ctx.layout.columnCount = 2;
  run.ctx.layout.tableWidth = 30;
  run.ctx.layout.boundaryTemplate = "kept";
  store.Append(1, ALIGN_LEFT, "");
  store.Append(2, ALIGN_LEFT, "");
  EXPECT_FALSE(RenderTable(run.ctx, store));
  EXPECT_EQ(run.output.text, "");
  EXPECT_EQ(run.ctx.layout.columnCount, 2);
  EXPECT_EQ(run.ctx.layout.tableWidth, 30);
  EXPECT_EQ(run.ctx.layout.boundaryTemplate, "kept");
}

TEST_F(RenderTableTest, EmptyStoreWritesNothing) {
  EXPECT_FALSE(RenderTable(run.ctx, store));
  EXPECT_EQ(run.output.text, "");
}

TEST_F(RenderTableTest, MeasuresExpandedTextsAndCountsOnlyColumnsWithText) {
  store.Append(1, ALIGN_LEFT, "ab\tc");
  store.Append(2, ALIGN_LEFT, "   ");  // counts for the column count, measures 0
  store.Append(3, ALIGN_LEFT, "");
  store.Append(1, ALIGN_LEFT, "x");
  store.Append(3, ALIGN_LEFT, "");
  EXPECT_TRUE(RenderTable(run.ctx, store));
  EXPECT_EQ(run.ctx.layout.columnCount, 2);
  // 9 + 4; 0 + 3, raised to one character of text room.
  EXPECT_EQ(run.Widths(), (std::vector<int>{13, 4}));
  EXPECT_FALSE(run.output.text.empty());
}

TEST_F(RenderTableTest, EscapeWhileMeasuringEndsTheRunBeforeAnyLine) {
  // A second context is needed for the scripted keyboard, since LayoutRun ties its own to
  // NoKeyboard; it shares the console and output, so the strings checked below still receive the
  // text.
  common::ScriptedKeyboard keys({common::KEY_ESCAPE});
  RunContext ctx{run.console, keys};
  ctx.settings = run.ctx.settings;
  ctx.output = &run.output;
  store.Append(1, ALIGN_LEFT, "a");
  try {
    RenderTable(ctx, store);
    FAIL() << "the run went on";
  } catch (const common::RunEnd& end) {
    EXPECT_EQ(end.status, EXIT_ESCAPE);
  }
  EXPECT_EQ(run.consoleText.text, "Escape pressed.  Aborting...\n");
  EXPECT_EQ(run.output.text, "");
}

// The first character is 2 columns wide, so its TAB adds 6 blanks; e with a combining accent is
// one cluster of 1 column, so its TAB adds 7. In the measure the blank before the break counts: 2
// + 2 + 1 = 5, as wide as "abcde".
TEST(Utf8LayoutTest, TabStopsAndMeasuresCountColumns) {
  const common::TextMode utf8 = common::TextMode::UTF8;
  EXPECT_EQ(ExpandTabs("\u6771\tx" + BR + "e\u0301\ty", utf8),
            "\u6771      x" + BR + "e\u0301       y");
  const CellMeasure m = MeasureCell("  \u6771\u4eac " + BR + "  abcde", utf8);
  EXPECT_EQ(m.widestLine, 5);
  EXPECT_EQ(m.widestCluster, 2);
  EXPECT_EQ(WidestLine("\u6771\u4eac" + BR + "abc", utf8), 4);
}

TEST_F(RenderTableTest, Utf8RoomIsRaisedToTheWidestCharacterAndLinesShareOneWidth) {
  run.ctx.settings.utf8 = true;
  run.ctx.settings.width = 8;
  run.ctx.settings.pageWidth = 8;
  run.ctx.settings.rule = "\u2500";
  run.ctx.settings.columnAdjust = "@4";  // no text room left by the width: raised to 2
  store.Append(1, ALIGN_LEFT, "\u6771\u4eac\u90fd");
  // The byte \x82 alone is not valid UTF-8; the last check expects it written as an e with an
  // acute accent.
  store.Append(2, ALIGN_LEFT, "\x82" + BR + std::string(1, RULE_MARK));
  EXPECT_TRUE(RenderTable(run.ctx, store));
  // Buffer and boundaries take 4 positions of column 1 and its widest character 2, so each of its
  // three characters fills a line.
  EXPECT_EQ(run.Widths()[0], 6);
  std::string_view out = run.output.text;
  std::size_t width = std::string_view::npos;
  int lines = 0;
  while (!out.empty()) {
    const std::size_t end = out.find("\r\n");
    // Needed before the arithmetic below: npos + 2 would wrap to 1 and the loop would step byte by
    // byte.
    ASSERT_NE(end, std::string_view::npos);
    const std::size_t w = common::TextWidth(out.substr(0, end), common::TextMode::UTF8);
    if (width == std::string_view::npos) width = w;
    EXPECT_EQ(w, width) << out.substr(0, end);
    EXPECT_TRUE(common::IsPlainUtf8Output(out.substr(0, end)));
    out.remove_prefix(end + 2);
    ++lines;
  }
  EXPECT_EQ(lines, 5);  // top, three lines of cells, bottom
  EXPECT_NE(run.output.text.find("\u2551 \u6771 \u2551 \u00e9"), std::string::npos);
}

}  // namespace
}  // namespace formatter
