/*
 * Runs the output writer on in-memory sinks and compares what reaches the output file and the
 * console with lines spelled out here. The simpler tests set the layout by hand and call one
 * writer function; the paging tests fill a cell store and go through RenderTable, so they also
 * depend on how rows and borders are drawn. Page counters and saved lines live in ctx.page and
 * carry over between calls on the same Writer, which is why each loop case builds a fresh one.
 * Expected page breaks follow from adding up line counts against pageLength.
 */
#include "formatter/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/cell_store.h"
#include "common/console.h"
#include "common/keyboard.h"
#include "common/test_dir.h"
#include "formatter/layout.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

const std::string BR(1, LINE_BREAK_MARK);
const std::string FF = "\f";

// Lines of a one-column table five characters wide, double style, one blank of buffer.
const std::string TOP = "\xC9\xCD\xCD\xCD\xBB";
const std::string HEADER_SEP = "\xCC\xCD\xCD\xCD\xB9";
const std::string ROW_SEP = "\xC7\xC4\xC4\xC4\xB6";
const std::string BOTTOM = "\xC8\xCD\xCD\xCD\xBC";
// Gives the five-column width of the border lines only for a one-character text, so the tables
// here keep their cells to one character a line.
std::string Text(const std::string& c) {
  return "\xBA " + c + " \xBA";
}

// An output writer on memory: the output file and the console as texts.
struct Writer {
  // The console is built on consoleText, and ctx on console and keys, so those members must stay
  // declared in this order.
  explicit Writer(common::ConsoleMode mode = {}) : console(consoleText, mode), ctx(console, keys) {
    ctx.output = &output;
    ctx.settings.width = 5;
    // Page and table are equally wide, which makes the margin 0; a test that wants centring has to
    // widen pageWidth.
    ctx.settings.pageWidth = 5;
    ctx.settings.rule = "-";
    store.Create(dir.Path());
  }

  // Lays out a one-column table whose rows hold these texts (the first is the header).
  void Table(const std::vector<std::string>& rows) {
    // Only the cells are dropped. The line count in ctx.page stays, so a second table continues on
    // the page where the first one ended.
    store.Clear();
    // Every text goes into column 1, so each record begins a row of its own.
    for (const std::string& text : rows) store.Append(1, ALIGN_ASIS, text);
    RenderTable(ctx, store);
  }

  // Cuts the output at each CR LF and leaves the line ends out. An unterminated last line fails
  // the test and is not returned; empty output gives no lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < output.text.size()) {
      size_t end = output.text.find("\r\n", pos);
      if (end == std::string::npos) {
        ADD_FAILURE() << "output does not end with CR LF";
        break;
      }
      lines.push_back(output.text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }

  common::TestDir dir;
  common::StringSink consoleText;
  common::Console console;
  common::NoKeyboard keys;
  RunContext ctx;
  common::StringSink output;
  common::CellStore store;
};

// The lines with `margin` blanks in front (table lines centred on the page).
std::vector<std::string> Indent(std::vector<std::string> lines, size_t margin) {
  for (std::string& line : lines) line.insert(0, margin, ' ');
  return lines;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct CentreCase {
  int pageWidth;
  int tableWidth;
  bool centre;
  size_t margin;
};

// Exact halves show the rounding: 80 - 75 leaves 5 free, and 2.5 goes to 2, while 80 - 73 leaves
// 7, and 3.5 goes to 4. A table wider than the page gets margin 0, not a negative one.
TEST(WriteOutputLine, CentresHalfTheFreeWidthRoundedToEven) {
  for (const CentreCase& c :
       {CentreCase{80, 75, true, 2}, CentreCase{80, 73, true, 4}, CentreCase{80, 79, true, 0},
        CentreCase{80, 77, true, 2}, CentreCase{80, 70, true, 5}, CentreCase{80, 80, true, 0},
        CentreCase{80, 90, true, 0}, CentreCase{80, 75, false, 0}}) {
    Writer w;
    w.ctx.settings.pageWidth = c.pageWidth;
    w.ctx.layout.tableWidth = c.tableWidth;
    WriteOutputLine(w.ctx, "abc", c.centre);
    EXPECT_EQ(w.output.text, std::string(c.margin, ' ') + "abc\r\n")
        << c.pageWidth << " " << c.tableWidth << " " << c.centre;
    EXPECT_EQ(w.ctx.page.linesOnPage, 1);
    EXPECT_EQ(w.consoleText.text, "");
  }
}

struct EchoCase {
  const char* name;
  common::ConsoleMode mode;
  int tableWidth;
  std::string line;
  std::string shown;
};

TEST(WriteOutputLine, DebugEchoShowsTheFirstEightyCharacters) {
  // The "y" is the hundredth character, so it would show up in the echo if the line were not cut.
  const std::string longLine = std::string(99, 'x') + "y";
  const std::string bright = common::AnsiColors(15, 0);
  const std::string reset = "\x1b[0m";
  for (const EchoCase& c : {
           // The margin uses up echo columns: a table 76 wide on a page of 80 gets 2 blanks, which
           // leaves 78 for the text.
           EchoCase{"long", {}, 80, longLine, std::string(80, 'x') + "\n"},
           EchoCase{"centred", {}, 76, longLine, "  " + std::string(78, 'x') + "\n"},
           EchoCase{"eject", {}, 80, FF, "(page eject)\n"},
           EchoCase{"raw bytes redirected", {}, 80, "a\x01\xC9", "a\x01\xC9\n"},
           EchoCase{"terminal", {true, false}, 80, "a\x01", bright + "a." + reset + "\n"},
           EchoCase{"terminal utf8", {true, true}, 80, "\xC9", bright + "\u2554" + reset + "\n"},
       }) {
    Writer w(c.mode);
    w.ctx.settings.debug = true;
    w.ctx.settings.pageWidth = 80;
    w.ctx.layout.tableWidth = c.tableWidth;
    WriteOutputLine(w.ctx, c.line, true);
    EXPECT_EQ(w.consoleText.text, c.shown) << c.name;
    // The cut applies to the echo alone. The file gets margin, full line and CR LF, for the
    // centred case 2 + 100 + 2 = 104 bytes.
    EXPECT_EQ(w.output.text.size(), (c.tableWidth == 76 ? 2 : 0) + c.line.size() + 2) << c.name;
  }
}

TEST(EmitTableLine, WritesAtOnceWithoutPaging) {
  Writer w;
  w.ctx.settings.pageWidth = 9;
  w.ctx.layout.tableWidth = 5;
  // Without paging EmitTableLine returns before it looks at headerRow, so header and body lines
  // alike are written and nothing is saved.
  w.ctx.row.headerRow = true;
  EmitTableLine(w.ctx, "head");
  w.ctx.row.headerRow = false;
  EmitTableLine(w.ctx, "body");
  EXPECT_EQ(w.output.text, "  head\r\n  body\r\n");
  EXPECT_TRUE(w.ctx.page.headerLines.empty());
  EXPECT_TRUE(w.ctx.page.sectionLines.empty());
}

// Page length 10, header section of 3 lines, body rows of 3 lines.
std::vector<std::string> PagingExample(bool eject) {
  Writer w;
  w.ctx.settings.pageLength = 10;
  w.ctx.settings.eject = eject;
  w.Table({"H", "1" + BR + "1", "2" + BR + "2", "3" + BR + "3", "4" + BR + "4", "5" + BR + "5",
           "6" + BR + "6"});
  // The second page also reaches 12 lines, but a full page is ended only when another row or table
  // is about to start.
  EXPECT_EQ(w.ctx.page.pagesCompleted, 1);
  EXPECT_EQ(w.consoleText.text, "");
  return w.Lines();
}

// The count runs 3, 6, 9, 12. At 9 the third row still goes on the page and takes it past 10; the
// fourth then finds 12 and starts a new page.
TEST(Paging, RowThatCrossesTheLimitStaysAndTheNextStartsAPage) {
  const std::vector<std::string> header = {TOP, Text("H"), HEADER_SEP};
  std::vector<std::string> expected = Join({
      header,
      {Text("1"), Text("1"), ROW_SEP, Text("2"), Text("2"), ROW_SEP, Text("3"), Text("3"), ROW_SEP},
      {"", FF},
      header,
      {Text("4"), Text("4"), ROW_SEP, Text("5"), Text("5"), ROW_SEP, Text("6"), Text("6"), BOTTOM},
  });
  EXPECT_EQ(PagingExample(true), expected);
  // Index 13 comes after 3 header lines, 9 row lines and the empty line, which stays even with
  // eject off.
  expected.erase(expected.begin() + 13);  // the form feed
  EXPECT_EQ(PagingExample(false), expected);
}

TEST(Paging, TableStartsANewPageWhenThePageIsFull) {
  struct Case {
    int linesBefore;
    bool pageEnd;
  };
  // Pass-through text breaks a page only above pageLength, so ten lines stay put and it is
  // StartPage, which breaks at pageLength itself, that ends the page. With nine the table starts
  // there, although it runs past the limit.
  for (const Case& c : {Case{10, true}, Case{9, false}}) {
    Writer w;
    w.ctx.settings.pageLength = 10;
    for (int i = 0; i < c.linesBefore; ++i) WritePassThroughLine(w.ctx, "p");
    w.Table({"H"});
    std::vector<std::string> expected(static_cast<size_t>(c.linesBefore), "p");
    if (c.pageEnd) expected.insert(expected.end(), {"", FF});
    expected.insert(expected.end(), {TOP, Text("H"), BOTTOM});
    EXPECT_EQ(w.Lines(), expected) << c.linesBefore;
  }
}

TEST(Paging, HeaderSectionKeepsTenLines) {
  Writer w;
  // The ten kept lines stay below 11, so "x" still fits on the first page; its two lines make 12,
  // and "y" moves to the next.
  w.ctx.settings.pageLength = 11;
  std::string header = "a";
  for (char c = 'b'; c <= 'j'; ++c) header += BR + std::string(1, c);
  w.Table({header, "x", "y"});
  // Top border and the first nine text lines are kept; "j" and the separator are dropped.
  std::vector<std::string> kept = {TOP};
  for (char c = 'a'; c <= 'i'; ++c) kept.push_back(Text(std::string(1, c)));
  EXPECT_EQ(w.Lines(), Join({kept, {Text("x"), ROW_SEP, "", FF}, kept, {Text("y"), BOTTOM}}));
  // The message appears once although two lines are dropped: the first raises headerCount past the
  // limit, and the second no longer equals it.
  EXPECT_EQ(w.consoleText.text,
            "Too many lines in header section...  Ignoring subsequent lines.  Try /PAGE=0.\n");
}

TEST(Paging, RowKeepsFiftyLines) {
  std::string tall = "r";
  // Makes 52 text lines, 53 with the border below them, so paging drops three lines of each row.
  for (int i = 1; i < 52; ++i) tall += BR + "r";
  const std::string message =
      "Too many lines in this section of cells...  Ignoring lines.  Try /PAGE=0.\n";
  struct Case {
    int pageLength;
    size_t lines;
    std::string console;
  };
  // A page length of 1000 turns paging on without ever filling a page. The line limit holds only
  // while lines are saved, so length 0 writes all 53 lines of each row.
  for (const Case& c : {Case{1000, 3 + 50 + 50, message + message}, Case{0, 3 + 53 + 53, ""}}) {
    Writer w;
    w.ctx.settings.pageLength = c.pageLength;
    w.Table({"H", tall, tall});
    std::vector<std::string> lines = w.Lines();
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(w.consoleText.text, c.console);
    if (c.pageLength > 0) {
      // The bottom border is the row's 53rd line and is dropped with the surplus, so the output
      // ends in a text line.
      EXPECT_EQ(lines.back(), Text("r"));
    }
  }
}

TEST(Paging, CaptionMarkedContinuedOnLaterPagesOnly) {
  Writer w;
  // Caption, empty line and header section take 5 lines. One row makes 7, the second 9, so each
  // page holds two rows.
  w.ctx.settings.pageLength = 8;
  w.ctx.settings.pageWidth = 20;
  w.ctx.settings.caption = "Cap";
  w.Table({"H", "1", "2", "3", "4", "5", "6"});
  // The third page already has 9 lines, so this table begins with a page end. StartTableState has
  // reset tablePageCount, which keeps "(cont)" off its caption.
  w.Table({"Z"});  // no caption of its own: headed by the one last set, plain

  const std::string first = "        Cap";
  const std::string continued = "     Cap (cont)";
  const auto head = Indent({TOP, Text("H"), HEADER_SEP}, 8);
  auto rows = [](const std::string& a, const std::string& b, const std::string& under) {
    return Indent({Text(a), ROW_SEP, Text(b), under}, 8);
  };
  std::vector<std::string> expected = Join({
      {first, ""},
      head,
      rows("1", "2", ROW_SEP),
      {"", FF},
      {continued, ""},
      head,
      rows("3", "4", ROW_SEP),
      {"", FF},
      {continued, ""},
      head,
      rows("5", "6", BOTTOM),
      {"", FF},
      {first, ""},
      Indent({TOP, Text("Z"), BOTTOM}, 8),
  });
  EXPECT_EQ(w.Lines(), expected);
  // The mark goes on a copy; added to the setting itself, it would appear twice on the third page.
  EXPECT_EQ(w.ctx.settings.caption, "Cap");
  EXPECT_EQ(w.ctx.page.pagesCompleted, 3);
}

TEST(StartPage, CaptionWrappedAndCentredOnThePageWidth) {
  struct Case {
    std::string caption;
    int pageWidth;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{"alpha beta gamma", 10, {"  alpha", "beta gamma", ""}},
                        Case{"one" + BR + "two", 9, {"   one", "   two", ""}}, Case{"", 9, {}}}) {
    Writer w;
    w.ctx.settings.caption = c.caption;
    w.ctx.settings.pageWidth = c.pageWidth;
    w.ctx.layout.tableWidth = 5;
    w.ctx.layout.boundaryTemplate = "\x01\x02\x02\x02\x05";
    // Brings tablePageCount to 0, so that StartPage counts this as page 1 and draws the top border
    // instead of repeating saved header lines.
    StartTableState(w.ctx);
    StartPage(w.ctx);
    std::vector<std::string> expected = c.lines;
    // Integer division matches the half-to-even margin for these widths: 10 - 5 gives 2.5 and so
    // 2, 9 - 5 gives 2. A page of 12 would need 4, not 3.
    expected.push_back(std::string((c.pageWidth - 5) / 2, ' ') + TOP);
    EXPECT_EQ(w.Lines(), expected) << c.caption;
    EXPECT_EQ(w.ctx.page.tablePageCount, 1);
  }
}

TEST(WritePassThroughLine, FullPageEndsWithoutCaptionOrHeader) {
  struct Case {
    bool eject;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{true, {"l1", "l2", "l3", "l4", "", FF, "l5"}},
                        Case{false, {"l1", "l2", "l3", "l4", "", "l5"}}}) {
    Writer w;
    // The check comes after the write and asks for more than pageLength, so "l4" still lands on
    // the first page and "l5" opens the next.
    w.ctx.settings.pageLength = 3;
    w.ctx.settings.eject = c.eject;
    w.ctx.settings.caption = "Cap";
    w.ctx.layout.tableWidth = 3;  // pass-through lines are never centred
    for (const char* line : {"l1", "l2", "l3", "l4", "l5"}) WritePassThroughLine(w.ctx, line);
    EXPECT_EQ(w.Lines(), c.lines);
    EXPECT_EQ(w.ctx.page.pagesCompleted, 1);
    EXPECT_EQ(w.ctx.page.linesOnPage, 1);
    // StartPage is never called here, which is why the caption set above does not appear.
    EXPECT_EQ(w.ctx.page.tablePageCount, 0);
  }
}

}  // namespace
}  // namespace formatter
