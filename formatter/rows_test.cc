/*
 * Checks border drawing, cell storing and whole tables written in-process against the lines they
 * should give. The border tests call BorderLine and CachedBorderLine directly with a hand-made
 * template. The table tests use TableRun, which joins a store, a run context and in-memory sinks:
 * a test sets the border and other settings, appends cells in store order, calls RenderTable, then
 * compares Lines() with the expected picture. Two tests go below that level: one calls RowPass
 * itself after building the layout, the other fills a RowCells through SetRowCell.
 */
#include "formatter/rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/cp437.h"
#include "common/early_end.h"
#include "common/keyboard.h"
#include "formatter/layout.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// Each value is where the style's five characters begin, counted from 1, hence the steps of five.
// None is 0, because a BorderLines cache uses 0 for "none drawn yet".
constexpr int TEXT_SET = 1;
constexpr int SINGLE_SET = 6;
constexpr int DOUBLE_SET = 11;
constexpr int BLANK_SET = 16;

// The name becomes part of the test's name, so it must be unique within the suite and hold only
// letters, digits and underscores. The line is in CP437 bytes, one for each template byte.
struct BorderCase {
  const char* name;
  BorderLineKind kind;
  int setStart;
  std::string line;
};

// The plain TESTs below share this name but not this fixture. The parameterized ones run as
// All/BorderLineTest, a separate suite, so googletest sees no mix of fixtures; only the test names
// must differ between the two.
class BorderLineTest : public ::testing::TestWithParam<BorderCase> {};

// Left edge, fill, stub boundary, fill, inner boundary, fill, right edge.
TEST_P(BorderLineTest, DrawsTheTemplateInTheStyle) {
  TableLayout layout;
  layout.boundaryTemplate = "\x01\x02\x03\x02\x04\x02\x05";
  EXPECT_EQ(BorderLine(layout, GetParam().setStart, GetParam().kind), GetParam().line);
}

// The double style is the one that tells similar parts apart. Only there do the stub boundary and
// the inner boundary differ (\xCB against \xD1 in the top line), and only there do the header and
// row separators differ (fill \xCD against \xC4). A mix-up of either pair would pass unnoticed in
// the other three styles.
INSTANTIATE_TEST_SUITE_P(
    All, BorderLineTest,
    ::testing::Values(
        BorderCase{"TopText", LINE_TOP, TEXT_SET, "+-+-+-+"},
        BorderCase{"TopSingle", LINE_TOP, SINGLE_SET, "\xDA\xC4\xC2\xC4\xC2\xC4\xBF"},
        BorderCase{"TopDouble", LINE_TOP, DOUBLE_SET, "\xC9\xCD\xCB\xCD\xD1\xCD\xBB"},
        BorderCase{"TopBlank", LINE_TOP, BLANK_SET, "       "},
        BorderCase{"TextText", LINE_TEXT, TEXT_SET, "| | | |"},
        BorderCase{"TextSingle", LINE_TEXT, SINGLE_SET, "\xB3 \xB3 \xB3 \xB3"},
        BorderCase{"TextDouble", LINE_TEXT, DOUBLE_SET, "\xBA \xBA \xB3 \xBA"},
        BorderCase{"TextBlank", LINE_TEXT, BLANK_SET, "       "},
        BorderCase{"HeaderSeparatorText", LINE_HEADER_SEPARATOR, TEXT_SET, "+-+-+-+"},
        BorderCase{"HeaderSeparatorSingle", LINE_HEADER_SEPARATOR, SINGLE_SET,
                   "\xC3\xC4\xC5\xC4\xC5\xC4\xB4"},
        BorderCase{"HeaderSeparatorDouble", LINE_HEADER_SEPARATOR, DOUBLE_SET,
                   "\xCC\xCD\xCE\xCD\xD8\xCD\xB9"},
        BorderCase{"HeaderSeparatorBlank", LINE_HEADER_SEPARATOR, BLANK_SET, "       "},
        BorderCase{"RowSeparatorText", LINE_ROW_SEPARATOR, TEXT_SET, "+-+-+-+"},
        BorderCase{"RowSeparatorSingle", LINE_ROW_SEPARATOR, SINGLE_SET,
                   "\xC3\xC4\xC5\xC4\xC5\xC4\xB4"},
        BorderCase{"RowSeparatorDouble", LINE_ROW_SEPARATOR, DOUBLE_SET,
                   "\xC7\xC4\xD7\xC4\xC5\xC4\xB6"},
        BorderCase{"RowSeparatorBlank", LINE_ROW_SEPARATOR, BLANK_SET, "       "},
        BorderCase{"BottomText", LINE_BOTTOM, TEXT_SET, "+-+-+-+"},
        BorderCase{"BottomSingle", LINE_BOTTOM, SINGLE_SET, "\xC0\xC4\xC1\xC4\xC1\xC4\xD9"},
        BorderCase{"BottomDouble", LINE_BOTTOM, DOUBLE_SET, "\xC8\xCD\xCA\xCD\xCF\xCD\xBC"},
        BorderCase{"BottomBlank", LINE_BOTTOM, BLANK_SET, "       "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BorderLineTest, OneColumnTemplateHasOnlyEdges) {
  TableLayout layout;
  // With no \x03 or \x04 byte there is no junction to draw: the two fill bytes simply stand side
  // by side between the edges.
  layout.boundaryTemplate = "\x01\x02\x02\x05";
  EXPECT_EQ(BorderLine(layout, DOUBLE_SET, LINE_TOP), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(BorderLine(layout, SINGLE_SET, LINE_TEXT), "\xB3  \xB3");
}

// The row pass writes a cell line over the text line and leaves the rest of its columns as
// drawn: they must be blank in every style.
TEST(BorderLineTest, TextLinesAreBlankInsideTheColumns) {
  TableLayout layout;
  layout.boundaryTemplate = "\x01\x02\x02\x03\x02\x04\x02\x05";
  for (const int set : {1, 6, 11, 16}) {
    const std::string line = BorderLine(layout, set, LINE_TEXT);
    for (std::size_t i = 0; i < line.size(); ++i) {
      // One index serves both strings because each template byte draws one character. In this
      // template positions 1, 2, 4 and 6 are fill; the edges and boundaries are passed over, as
      // they are not blank in every style.
      if (layout.boundaryTemplate[i] == '\x02') {
        EXPECT_EQ(line[i], ' ') << set << " at " << i;
      }
    }
  }
}

// Each step draws through one cache; a line drawn for another template or style must not
// be handed back.
TEST(BorderLineTest, CachedLinesFollowTheTemplateAndTheStyle) {
  struct Step {
    std::string boundaryTemplate;
    int setStart;
    BorderLineKind kind;
  };
  // The order matters, as each step is judged against what the cache holds from the step before.
  // Step 2 changes only the kind, step 3 only the style, step 4 only the template, step 5 the
  // template and the kind. Step 6 goes back to step 4's template, which the cache has since
  // replaced.
  const std::vector<Step> steps = {
      {"\x01\x02\x03\x02\x05", DOUBLE_SET, LINE_TOP},
      {"\x01\x02\x03\x02\x05", DOUBLE_SET, LINE_TEXT},
      {"\x01\x02\x03\x02\x05", SINGLE_SET, LINE_TEXT},
      {"\x01\x02\x02\x03\x02\x05", SINGLE_SET, LINE_TEXT},
      {"\x01\x02\x04\x02\x05", SINGLE_SET, LINE_BOTTOM},
      {"\x01\x02\x02\x03\x02\x05", SINGLE_SET, LINE_TEXT},
  };
  // The cache and the layout outlive the loop on purpose. The layout is changed in place, so the
  // cache has to compare the template's contents; the same layout object does not mean the same
  // lines.
  BorderLines cache;
  TableLayout layout;
  for (const Step& step : steps) {
    layout.boundaryTemplate = step.boundaryTemplate;
    // The expected line is drawn afresh, so this checks only that the cache is up to date. Whether
    // the drawing itself is right is settled by the cases above.
    EXPECT_EQ(CachedBorderLine(cache, layout, step.setStart, step.kind),
              BorderLine(layout, step.setStart, step.kind));
  }
}

// A table rendered in-process: the store in a temporary folder, the output and console in
// strings.
class TableRun {
 public:
  TableRun() : TableRun(noKeys_) {}
  // For tests that script key presses. Declare the keyboard before the TableRun, as
  // EscapeEndsTheRun does, so that it outlives the context it is handed to.
  explicit TableRun(common::Keyboard& keys) : ctx(console, keys) {
    store.Create(::testing::TempDir());
    ctx.settings.pageWidth = 1;  // narrower than every table: no centring margin
    ctx.settings.rule = "-";
    // The sink is declared after ctx, so it is attached here in the body, when all members have
    // been constructed.
    ctx.output = &output;
  }

  // Sets the two border settings together so that they agree. The first letter alone picks the
  // style, while the whole string is kept because later letters count too: "D" and "DV" both give
  // set 11, but "DV" tables have no lines between body rows. "B" and "N" both end up with the
  // blank set.
  void SetBorder(const std::string& border) {
    ctx.settings.border = border;
    // An empty border counts as double; the test also keeps front() from being called on an empty
    // string, which is undefined.
    const char style = border.empty() ? 'D' : border.front();
    ctx.settings.borderSetStart = style == 'T'   ? TEXT_SET
                                  : style == 'S' ? SINGLE_SET
                                  : style == 'D' ? DOUBLE_SET
                                                 : BLANK_SET;
  }

  // The output lines as UTF-8 glyphs; every line must end with CR LF.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string_view rest = output.text;
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      if (end == std::string_view::npos) {
        // FAIL() cannot be used here because it returns without a value. This marks the test as
        // failed and goes on; the loop must then stop, since npos + 2 would wrap around to 1. The
        // unfinished tail is left out of the result.
        ADD_FAILURE() << "line without CR LF";
        break;
      }
      // Turning the bytes into UTF-8 lets the expected tables be written as they look. Control
      // bytes become glyphs as well: a form feed shows as ♀.
      lines.push_back(common::Cp437ToUtf8(rest.substr(0, end)));
      rest.remove_prefix(end + 2);
    }
    return lines;
  }

 private:
  // Members are constructed in declaration order, so this keyboard must stay above ctx, which is
  // built from it. For the same reason consoleText comes before console, and console before ctx.
  common::NoKeyboard noKeys_;

 public:
  common::StringSink consoleText;
  common::Console console{consoleText, common::ConsoleMode{}};
  RunContext ctx;
  common::StringSink output;
  common::CellStore store;
};

// One record for the store. Rows are not marked anywhere: they follow from the column numbers and
// the order of the cells.
struct Cell {
  int column;
  int align;
  std::string text;
};

// Three rows of three, as each column 1 begins a row. Three rows are needed to see every line
// kind: the header separator under the first, a row separator under the second and the bottom line
// under the third. Three columns are needed to see both the stub boundary and an inner boundary.
const std::vector<Cell> NINE_CELLS = {
    {1, ALIGN_ASIS, "a"}, {2, ALIGN_ASIS, "b"}, {3, ALIGN_ASIS, "c"},
    {1, ALIGN_ASIS, "d"}, {2, ALIGN_ASIS, "e"}, {3, ALIGN_ASIS, "f"},
    {1, ALIGN_ASIS, "g"}, {2, ALIGN_ASIS, "h"}, {3, ALIGN_ASIS, "i"},
};

struct TableCase {
  const char* name;
  std::vector<Cell> cells;
  std::string border;
  std::vector<std::string> lines;
  // Does nothing by default, so a case names it only when it needs other settings. It runs after
  // SetBorder and before the cells are stored, so it can override what the fixture has set.
  std::function<void(Settings&)> adjust = [](Settings&) {};
};

class RenderTableRowsTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(RenderTableRowsTest, WritesTheseLines) {
  const TableCase& c = GetParam();
  TableRun run;
  run.SetBorder(c.border);
  c.adjust(run.ctx.settings);
  for (const Cell& cell : c.cells) run.store.Append(cell.column, cell.align, cell.text);
  ASSERT_TRUE(RenderTable(run.ctx, run.store));
  EXPECT_EQ(run.Lines(), c.lines);
  // The table goes to ctx.output alone; a run without trouble must leave the console empty.
  EXPECT_EQ(run.consoleText.text, "");
}

// Only the border string changes from case to case. Each column is 3 wide, its one character with
// a blank on either side, so every line has 3 * 3 + 4 = 13 characters. "V" drops the separators
// between body rows but keeps the one under the header. "B" still writes its lines, as blanks,
// while "N" writes just the top one.
INSTANTIATE_TEST_SUITE_P(
    Borders, RenderTableRowsTest,
    ::testing::Values(TableCase{"Double",
                                NINE_CELLS,
                                "D",
                                {"╔═══╦═══╤═══╗", "║ a ║ b │ c ║", "╠═══╬═══╪═══╣", "║ d ║ e │ f ║",
                                 "╟───╫───┼───╢", "║ g ║ h │ i ║", "╚═══╩═══╧═══╝"}},
                      TableCase{"DoubleWithoutRowSeparators",
                                NINE_CELLS,
                                "DV",
                                {"╔═══╦═══╤═══╗", "║ a ║ b │ c ║", "╠═══╬═══╪═══╣", "║ d ║ e │ f ║",
                                 "║ g ║ h │ i ║", "╚═══╩═══╧═══╝"}},
                      TableCase{"Single",
                                NINE_CELLS,
                                "S",
                                {"┌───┬───┬───┐", "│ a │ b │ c │", "├───┼───┼───┤", "│ d │ e │ f │",
                                 "├───┼───┼───┤", "│ g │ h │ i │", "└───┴───┴───┘"}},
                      TableCase{"SingleWithoutRowSeparators",
                                NINE_CELLS,
                                "SV",
                                {"┌───┬───┬───┐", "│ a │ b │ c │", "├───┼───┼───┤", "│ d │ e │ f │",
                                 "│ g │ h │ i │", "└───┴───┴───┘"}},
                      TableCase{"Text",
                                NINE_CELLS,
                                "T",
                                {"+---+---+---+", "| a | b | c |", "+---+---+---+", "| d | e | f |",
                                 "+---+---+---+", "| g | h | i |", "+---+---+---+"}},
                      TableCase{"TextWithoutRowSeparators",
                                NINE_CELLS,
                                "TV",
                                {"+---+---+---+", "| a | b | c |", "+---+---+---+", "| d | e | f |",
                                 "| g | h | i |", "+---+---+---+"}},
                      TableCase{"BlankLinesUnderEveryRow",
                                NINE_CELLS,
                                "B",
                                {"             ", "  a   b   c  ", "             ", "  d   e   f  ",
                                 "             ", "  g   h   i  ", "             "}},
                      TableCase{
                          "NoLinesButTheBlankTop",
                          NINE_CELLS,
                          "N",
                          {"             ", "  a   b   c  ", "  d   e   f  ", "  g   h   i  "}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case pins one rule of cutting or filling rows. Column 2 after column 3 begins a row, but
// column 2 after column 2 does not, so the later text replaces the earlier. In the tab case "b"
// lands at offset 8, making the text 9 wide and the column 11. In the rule case "=-" is repeated
// and cut to the text room of 3, giving "=-=".
INSTANTIATE_TEST_SUITE_P(
    Rows, RenderTableRowsTest,
    ::testing::Values(TableCase{"OneRowIsHeaderAndLastRow",
                                {{1, ALIGN_ASIS, "ab"}, {2, ALIGN_ASIS, "cd"}},
                                "S",
                                {"┌────┬────┐", "│ ab │ cd │", "└────┴────┘"}},
                      TableCase{"LowerColumnStartsANewRow",
                                {{1, ALIGN_ASIS, "a"},
                                 {2, ALIGN_ASIS, "b"},
                                 {3, ALIGN_ASIS, "c"},
                                 {2, ALIGN_ASIS, "d"}},
                                "D",
                                {"╔═══╦═══╤═══╗", "║ a ║ b │ c ║", "╠═══╬═══╪═══╣", "║   ║ d │   ║",
                                 "╚═══╩═══╧═══╝"}},
                      TableCase{"LaterCellOfTheSameColumnReplacesTheEarlier",
                                {{1, ALIGN_ASIS, "a"}, {2, ALIGN_ASIS, "x"}, {2, ALIGN_ASIS, "b"}},
                                "T",
                                {"+---+---+", "| a | b |", "+---+---+"}},
                      TableCase{"ColumnWithOnlyEmptyTextsNotDrawn",
                                {{1, ALIGN_ASIS, "a"},
                                 {2, ALIGN_ASIS, "b"},
                                 {3, ALIGN_ASIS, ""},
                                 {1, ALIGN_ASIS, "c"},
                                 {2, ALIGN_ASIS, "d"},
                                 {3, ALIGN_ASIS, ""}},
                                "T",
                                {"+---+---+", "| a | b |", "+---+---+", "| c | d |", "+---+---+"}},
                      TableCase{"RowOfEmptyCellsWritesOnlyTheLineUnderIt",
                                {{1, ALIGN_ASIS, "a"},
                                 {2, ALIGN_ASIS, "b"},
                                 {1, ALIGN_ASIS, ""},
                                 {2, ALIGN_ASIS, ""},
                                 {1, ALIGN_ASIS, "c"},
                                 {2, ALIGN_ASIS, "d"}},
                                "T",
                                {"+---+---+", "| a | b |", "+---+---+", "+---+---+", "| c | d |",
                                 "+---+---+"}},
                      // Width 12: column 2 gets 7, four characters of text room.
                      TableCase{"LongestCellGivesTheRowItsLines",
                                {{1, ALIGN_ASIS, "x"}, {2, ALIGN_ASIS, "aaa bbb"}},
                                "T",
                                {"+---+------+", "| x | aaa  |", "|   | bbb  |", "+---+------+"},
                                [](Settings& s) { s.width = 12; }},
                      TableCase{"TabsExpandedInTheCell",
                                {{1, ALIGN_ASIS, "a\tb"}},
                                "T",
                                {"+-----------+", "| a       b |", "+-----------+"}},
                      TableCase{"RuleInACell",
                                {{1, ALIGN_ASIS, "abc\x01\x02\x01x"}},
                                "T",
                                {"+-----+", "| abc |", "| =-= |", "| x   |", "+-----+"},
                                [](Settings& s) { s.rule = "=-"; }},
                      TableCase{"WiderBuffer",
                                {{1, ALIGN_ASIS, "a"}, {2, ALIGN_ASIS, "b"}},
                                "T",
                                {"+-----+-----+", "|  a  |  b  |", "+-----+-----+"},
                                [](Settings& s) { s.buffer = 2; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two tables of one run share the row state: the second is drawn with its own widths.
TEST(RenderTableRowsTest, NextTableDrawsItsOwnBorders) {
  TableRun run;
  run.SetBorder("S");
  run.store.Append(1, ALIGN_ASIS, "a");
  ASSERT_TRUE(RenderTable(run.ctx, run.store));
  // Empties the store so that the second table holds only its own cells. The context stays, and
  // with it the cached border lines of the first table, which must not be used again.
  run.store.Clear();
  run.store.Append(1, ALIGN_ASIS, "ab");
  run.store.Append(2, ALIGN_ASIS, "c");
  ASSERT_TRUE(RenderTable(run.ctx, run.store));
  // Both tables are here because the output sink keeps collecting across the two calls.
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"┌───┐", "│ a │", "└───┘", "┌────┬───┐",
                                                   "│ ab │ c │", "└────┴───┘"}));
}

// Header cells take the header default, body cells of column 1 the stub default, others the
// body default; given alignments and the number rule are left as they are.
TEST(RenderRowTest, ResolvesDefaultAlignmentsPerRowAndColumn) {
  TableRun run;
  run.SetBorder("S");
  run.ctx.settings.alignHeader = ALIGN_RIGHT;
  run.ctx.settings.alignStub = ALIGN_CENTER;
  run.ctx.settings.alignDefault = ALIGN_LEFT;
  run.ctx.settings.alignNumeric = ALIGN_RIGHT;
  // "abcd" and "wxyz" give both columns a text room of 4, so shorter texts show where they were
  // put. The centred "s" has 3 blanks to share, one going left and two right. "12" is stored as
  // is, yet it moves to the right because the number alignment applies to it.
  for (const Cell& cell : std::vector<Cell>{{1, ALIGN_DEFAULT, "h"},
                                            {2, ALIGN_DEFAULT, "H"},
                                            {1, ALIGN_DEFAULT, "s"},
                                            {2, ALIGN_DEFAULT, "b"},
                                            {1, ALIGN_LEFT, "t"},
                                            {2, ALIGN_DEFAULT, "wxyz"},
                                            {1, ALIGN_ASIS, "abcd"},
                                            {2, ALIGN_ASIS, "12"}}) {
    run.store.Append(cell.column, cell.align, cell.text);
  }
  ASSERT_TRUE(RenderTable(run.ctx, run.store));
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"┌──────┬──────┐", "│    h │    H │", "├──────┼──────┤",
                                      "│  s   │ b    │", "├──────┼──────┤", "│ t    │ wxyz │",
                                      "├──────┼──────┤", "│ abcd │   12 │", "└──────┴──────┘"}));
}

// Pages of 4 lines: the header section is repeated after each page end, and a row goes to
// the next page whole once more than 4 lines are on the page.
TEST(RenderRowTest, BreaksThePageBeforeARow) {
  TableRun run;
  run.SetBorder("T");
  // The top line, "h" and the separator make 3 lines, so "r" still fits by the rule and brings the
  // page to 5. As 5 is more than 4, the page ends before "s". The same happens before "t".
  run.ctx.settings.pageLength = 4;
  for (const Cell& cell : std::vector<Cell>{{1, ALIGN_ASIS, "h"},
                                            {1, ALIGN_ASIS, "r"},
                                            {1, ALIGN_ASIS, "s"},
                                            {1, ALIGN_ASIS, "t"}}) {
    run.store.Append(cell.column, cell.align, cell.text);
  }
  ASSERT_TRUE(RenderTable(run.ctx, run.store));
  // A page end shows as an empty line and a line holding the form feed. None follows the last row.
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"+---+", "| h |", "+---+", "| r |", "+---+", "", "♀", "+---+",
                                      "| h |", "+---+", "| s |", "+---+", "", "♀", "+---+", "| h |",
                                      "+---+", "| t |", "+---+"}));
}

// A caption that alone fills the page does not push the header row to a second page.
TEST(RenderRowTest, HeaderRowStaysUnderItsCaption) {
  TableRun run;
  run.SetBorder("T");
  // The caption and the empty line under it already make 2 lines, more than the page length, so an
  // ordinary row would go to the next page here.
  run.ctx.settings.pageLength = 1;
  // Exactly the table's width, so the table gets no margin while the caption is centred over it:
  // (9 - 3) / 2 = 3 blanks.
  run.ctx.settings.pageWidth = 9;
  run.ctx.settings.caption = "Cap";
  run.store.Append(1, ALIGN_ASIS, "a");
  run.store.Append(2, ALIGN_ASIS, "b");
  ASSERT_TRUE(RenderTable(run.ctx, run.store));
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"   Cap", "", "+---+---+", "| a | b |", "+---+---+"}));
}

TEST(RowPassTest, EscapeEndsTheRun) {
  common::ScriptedKeyboard keys({common::KEY_ESCAPE});
  TableRun run(keys);
  run.SetBorder("T");
  // RowPass is called directly here, so the layout it writes by has to be made first. Columns
  // count from 1, which leaves index 0 unused; column 1 gets the width of its one-character text,
  // and the remaining entries are zero.
  std::array<int, MAX_COLUMNS + 1> widest{0, 1};
  ComputeWidths(run.ctx, widest, 1);
  FinishLayout(run.ctx);
  run.store.Append(1, ALIGN_ASIS, "a");
  // Caught by hand rather than with EXPECT_THROW because the status carried by the exception is
  // checked too. FAIL() is reached only if RowPass returns, and it leaves the test without
  // throwing.
  try {
    RowPass(run.ctx, run.store);
    FAIL() << "the run went on";
  } catch (const common::RunEnd& end) {
    EXPECT_EQ(end.status, EXIT_ESCAPE);
  }
  EXPECT_EQ(run.consoleText.text, "Escape pressed.  Aborting...\n");
}

// A text is plain when it holds no mark of its kind, tabs expanded or not; the row's
// extent grows with its columns and a cleared row starts over.
TEST(SetRowCellTest, TellsPlainTextsAndTheColumnsUsed) {
  struct Case {
    std::string text;
    bool dataText;
    bool plain;
  };
  // A string rather than a char, so that "a" + br joins texts; adding a char to a literal would
  // move the pointer instead.
  const std::string br(1, LINE_BREAK_MARK);
  // What counts as a mark depends on the kind of text. In ordinary text it is the line break mark
  // or the rule mark, and a line feed is plain; in a data text it is the other way round. The tab
  // cases put the mark on either side of the tab, so a check that covers only one part of an
  // expanded text would fail.
  const Case cases[] = {
      {"words and 1,5", false, true},  {"tab\tin", false, true},
      {"a" + br + "b", false, false},  {"tab\tthen" + br, false, false},
      {br + "\tafter", false, false},  {std::string(1, RULE_MARK), false, false},
      {"line\nfeed", false, true},     {"line\nfeed", true, false},
      {"tab\tand\nfeed", true, false}, {br + std::string(1, RULE_MARK), true, true},
  };
  for (const Case& c : cases) {
    RowCells row;
    // Columns 1 and 2 are left unset, which shows that the extent is the highest column and not
    // the number of cells.
    SetRowCell(row, 3, c.text, ALIGN_LEFT, c.dataText, common::TextMode::BYTES);
    EXPECT_EQ(row.plain[3], c.plain) << c.text;
    EXPECT_EQ(row.texts[3].find('\t'), std::string::npos) << c.text;
    EXPECT_EQ(row.used, 3);
    // Filling a lower column afterwards must not shrink the extent, or column 3 would be lost from
    // the row.
    SetRowCell(row, 1, "x", ALIGN_LEFT, false, common::TextMode::BYTES);
    EXPECT_EQ(row.used, 3);
    ClearRowCells(row);
    EXPECT_EQ(row.used, 0);
    EXPECT_TRUE(row.texts[3].empty());
  }
}

}  // namespace
}  // namespace formatter

namespace formatter {
namespace {

// A number cell followed by a TAB is measured as it is written, TAB expanded to blanks, so
// it lines up with the other numbers of its block in both text modes.
TEST(RenderTableRowsTest, NumberBeforeTabJoinsItsBlock) {
  // The output is plain ASCII in both modes, so Lines() can read it either way and one expected
  // picture serves both.
  for (const bool utf8 : {false, true}) {
    TableRun run;
    run.SetBorder("T");
    run.ctx.settings.alignNumeric = ALIGN_DECIMAL;
    run.ctx.settings.utf8 = utf8;
    run.store.Append(1, ALIGN_ASIS, "n");
    run.store.Append(1, ALIGN_ASIS, "123\t");
    run.store.Append(1, ALIGN_ASIS, "4.5");
    ASSERT_TRUE(RenderTable(run.ctx, run.store));
    // The text room is 5: three places before the decimal point for "123" and two for ".5". The
    // blanks made from the tab do not widen the column to 8, and "123" still ends where the "4" of
    // "4.5" does.
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{"+-------+", "| n     |", "+-------+", "| 123   |",
                                        "+-------+", "|   4.5 |", "+-------+"}))
        << "utf8 " << utf8;
  }
}

}  // namespace
}  // namespace formatter
