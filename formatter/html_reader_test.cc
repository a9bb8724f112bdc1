/*
 * Feeds small HTML documents to ReadHtmlTables and compares the tables handed to the callback,
 * written out as one string, with the expected string. Tables does the writing out with the help
 * of Shown, and Cell narrows the result to the text of a single cell, so the parameterised cases
 * are plain literals. The later tests cross the column limit, draw installed pages through
 * RenderGrid, and compare ScanHtml with ScanLines on the same cells.
 */
#include "formatter/html_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/early_end.h"
#include "common/keyboard.h"
#include "common/test_dir.h"
#include "formatter/cell_stream.h"
#include "formatter/run_context.h"
#include "formatter/settings.h"

namespace formatter {
namespace {

// Members are initialised in declaration order, so consoleText, console and keys must stay above
// ctx, which is constructed from them.
struct Reader {
  Reader() : ctx(console, keys) {}
  common::StringSink consoleText;
  common::Console console{consoleText, common::ConsoleMode{}};
  common::NoKeyboard keys;
  RunContext ctx;
};

// A text readable in a test: "/" for a line break, "~" for a rule of a marked text, \xHH
// for other bytes outside printable ASCII.
std::string Shown(const std::string& text, bool dataText = false) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The break is tested first because in a data text it is LF, which the control-byte branch
    // would show as \x0A. A data text has no rules, so there the rule's byte counts as an ordinary
    // character.
    if (c == MarksOf(dataText).lineBreak) {
      out += '/';
    } else if (c == RULE_MARK && !dataText) {
      out += '~';
    } else if (u < 0x20 || u >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Every table as "caption|rows x columns h=header rows" and its cells as
// "row.column[rows x columns]alignment:text", tables parted by " ## ".
std::string Tables(const std::string& document, bool utf8 = false) {
  Reader r;
  r.ctx.settings.utf8 = utf8;
  std::string out;
  ReadHtmlTables(r.ctx, document, [&](HtmlTable& table) {
    const SpanGrid& g = table.grid;
    if (!out.empty()) out += " ## ";
    out += Shown(table.caption) + "|" + std::to_string(g.rows) + "x" + std::to_string(g.columns) +
           " h=" + std::to_string(g.headerRows);
    for (const SpanCell& c : g.cells) {
      out += " " + std::to_string(c.row) + "." + std::to_string(c.column);
      if (c.rowSpan != 1 || c.colSpan != 1) {
        out += "[" + std::to_string(c.rowSpan) + "x" + std::to_string(c.colSpan) + "]";
      }
      if (c.align != ALIGN_DEFAULT) out += "a" + std::to_string(c.align);
      out += ":" + Shown(c.text, c.dataText);
    }
  });
  return out;
}

// The text begins after the first colon, as nothing before it holds one: "|1x1 h=1 0.1:a" gives
// "a". This holds while `content` stays within one cell. A cell without text yields no table at
// all, hence the fallback.
std::string Cell(const std::string& content, bool utf8 = false) {
  const std::string tables = Tables("<table><tr><td>" + content + "</td></tr></table>", utf8);
  const std::size_t colon = tables.find(':');
  return colon == std::string::npos ? "(no table)" : tables.substr(colon + 1);
}

struct TextCase {
  const char* rule;
  std::string content;
  std::string text;
};

class CellTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CellTextTest, ReadsTheCellAsABrowserShowsIt) {
  EXPECT_EQ(Cell(GetParam().content), GetParam().text);
}

// In the "pre" case the parser drops the newline right after the tag; the tab after one character
// then adds 8 - 1 = 7 no-break spaces, \xFF in CP437, and the final one survives because only
// plain blanks and breaks are trimmed. In "inner table" the empty middle cell leaves two joints of
// two blanks, so four. The last character of the CP437 case has LF as its byte and so becomes "?".
INSTANTIATE_TEST_SUITE_P(
    Rules, CellTextTest,
    ::testing::Values(
        TextCase{"white space", "  a \n\t b  ", "a b"},
        TextCase{"references", "&lt;&amp;&gt; caf&eacute; &#65;&#x42; &nbsp;",
                 "<&> caf\\x82 AB \\xFF"},
        TextCase{"br", "a<br>b<br><br>c<br>", "a/b//c"}, TextCase{"hr", "a<hr>b<hr>", "a/~/b/~"},
        TextCase{"blocks", "x<p>p</p><div><div>d</div></div><ul><li>1<li>2</ul>y", "x/p/d/1/2/y"},
        TextCase{"pre", "<pre>\na\tb\n  c </pre>",
                 "a\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFFb/\\xFF\\xFFc\\xFF"},
        TextCase{"alt text", "a <img src=x alt=\"the pic\"> b", "a the pic b"},
        TextCase{"hidden",
                 "a<script>s()</script><style>p{}</style><!-- c --><template>t</template>b", "ab"},
        TextCase{"inner table",
                 "x<table><tr><td>a<br>b</td><td></td><td>c</td></tr><tr><td>d</table>y",
                 "x/a b    c/d/y"},
        TextCase{"no escape codes", "&amp;H41 \\065 <BR> null", "&H41 \\065/null"},
        TextCase{"characters outside CP437", "\xE2\x82\xAC \xE2\x98\xBA &#1;&#2; \xE2\x97\x99",
                 "? \\x01 \\x01\\x02 ?"},
        TextCase{"bytes outside UTF-8", "\xE9t\xE9", "\\xE9t\\xE9"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "alt text" becomes
      // "alt_text"; two rules must not end up with the same name.
      std::string name = info.param.rule;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The stray byte E9 is no well-formed UTF-8, so it is first replaced by its CP437 character, whose
// UTF-8 is CE 98; control 1 becomes its glyph, E2 98 BA.
TEST(CellTextTest, Utf8KeepsCharactersAndShowsControlsAsGlyphs) {
  EXPECT_EQ(Cell("\xE2\x82\xAC &#1;\xE9", true), "\\xE2\\x82\\xAC \\xE2\\x98\\xBA\\xCE\\x98");
}

// The name goes to the test framework unchanged, so it must already be a valid identifier, unlike
// TextCase::rule.
struct GridCase {
  const char* name;
  std::string document;
  std::string tables;
};

class GridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTest, BuildsTheTableModel) {
  EXPECT_EQ(Tables(GetParam().document), GetParam().tables);
}

// In "span_values", " 2x" reads as 2, 0 and -3 fall back to 1, and 5000 saturates at 1000 before
// being cut to the table's 4 columns. In "next_free_slot_and_overlap", b still holds column 2 in
// the second row, so d shrinks from 3 columns to 1 and e moves on to column 3. In "alignment", the
// unknown word "middle" falls through the row, which has none, to the body's right.
INSTANTIATE_TEST_SUITE_P(
    Model, GridTest,
    ::testing::Values(
        GridCase{"no_table", "<p>text</p>", ""},
        GridCase{"captions_not_inherited",
                 "<table><caption>One<br>two</caption><tr><td>a</table>"
                 "<table><tr><td>b</table>",
                 "One/two|1x1 h=1 0.1:a ## |1x1 h=1 0.1:b"},
        GridCase{"sections_in_order",
                 "<table><tfoot><tr><td>f</tfoot><tbody><tr><td>b</tbody>"
                 "<thead><tr><th>h1<tr><th>h2</thead><tr><td>bare</table>",
                 "|5x1 h=2 0.1:h1 1.1:h2 2.1:b 3.1:bare 4.1:f"},
        GridCase{"header_grown_by_span",
                 "<table><tr><td rowspan=2>a<td>b<tr><td>c<tr><td>d<td>e</table>",
                 "|3x2 h=2 0.1[2x1]:a 0.2:b 1.2:c 2.1:d 2.2:e"},
        GridCase{"span_values",
                 "<table><tr><td colspan=\" 2x\">a<td colspan=0>b<td colspan=-3>c"
                 "<tr><td colspan=5000>d</table>",
                 "|2x4 h=1 0.1[1x2]:a 0.3:b 0.4:c 1.1[1x4]:d"},
        GridCase{"row_span_to_group_end",
                 "<table><tbody><tr><td rowspan=0>a<td>b<tr><td>c<tr><td>d</tbody>"
                 "<tbody><tr><td rowspan=9>e<td>f</tbody></table>",
                 "|4x2 h=3 0.1[3x1]:a 0.2:b 1.2:c 2.2:d 3.1:e 3.2:f"},
        GridCase{"next_free_slot_and_overlap",
                 "<table><tr><td>a<td rowspan=2>b<td>c<tr><td colspan=3>d<td>e</table>",
                 "|2x3 h=2 0.1:a 0.2[2x1]:b 0.3:c 1.1:d 1.3:e"},
        GridCase{"rows_without_cells", "<table><tr><td rowspan=3>a<td>b<tr><tr><td>c<tr></table>",
                 "|2x2 h=2 0.1[2x1]:a 0.2:b 1.2:c"},
        GridCase{"columns_to_last_text",
                 "<table><tr><td>a<td>b<td> <td></table><table><tr><td><td><br></table>",
                 "|1x2 h=1 0.1:a 0.2:b"},
        GridCase{"alignment",
                 "<table><tbody align=right><tr align=center><td align=left>a<td>b"
                 "<td style=\"color:red; TEXT-ALIGN : justify !important\">c</tr>"
                 "<tr><td align=middle>d<td align=RIGHT style=\"text-align: center\">e</tbody>"
                 "</table>",
                 "|2x3 h=1 0.1a2:a 0.2a4:b 0.3a3:c 1.1a5:d 1.2a4:e"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first document has 1 + 20 cells, and the one in column 21 is empty, so it is dropped. The
// second puts "x" in column 21 after 20 empty cells, and that text ends the run by an exception.
TEST(GridTest, MoreThanTwentyColumnsEndTheRun) {
  Reader r;
  std::string row;
  for (int i = 0; i < 20; ++i) row += "<td>";
  int tables = 0;
  // An empty cell past the limit is no column.
  EXPECT_NO_THROW(
      ReadHtmlTables(r.ctx, "<table><tr><td>a" + row + "</table>", [&](HtmlTable&) { ++tables; }));
  EXPECT_EQ(tables, 1);
  try {
    ReadHtmlTables(r.ctx, "<table><tr><td>a</table><table><tr>" + row + "<td>x</table>",
                   [&](HtmlTable&) { ++tables; });
    FAIL() << "no end";
  } catch (const common::RunEnd& end) {
    EXPECT_EQ(end.status, EXIT_USAGE);
  }
  // Tables are handed over as they are read, so the one before the offending table was already
  // counted.
  EXPECT_EQ(tables, 2);
  EXPECT_NE(r.consoleText.text.find("limited to handle 20 columns."), std::string::npos);
}

// Real pages from Debian's documentation, when installed: every table is read and drawn
// with lines of one width.
class DebianDocumentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DebianDocumentTest, DrawsEveryTable) {
  const std::string path = GetParam();
  std::ifstream file(path, std::ios::binary);
  if (!file) GTEST_SKIP() << path << " is not installed";
  std::stringstream bytes;
  bytes << file.rdbuf();
  Reader r;
  common::TestDir dir;
  common::CellStore store;
  store.Create(dir.Path());
  r.ctx.settings.pageWidth = 80;
  int tables = 0;
  ReadHtmlTables(r.ctx, bytes.str(), [&](HtmlTable& table) {
    ++tables;
    common::StringSink out;
    r.ctx.output = &out;
    // ScanHtml would store table.caption here; an empty setting keeps captions out of the lines
    // measured below.
    r.ctx.settings.caption.clear();
    RenderGrid(r.ctx, store, table.grid);
    // The sink lives only as long as this call, so the run must not keep its address.
    r.ctx.output = nullptr;
    std::size_t width = std::string::npos;
    for (std::size_t p = 0; p < out.text.size();) {
      const std::size_t end = out.text.find("\r\n", p);
      // A failed assertion leaves only this callback; reading then goes on with the next table.
      ASSERT_NE(end, std::string::npos);
      if (width == std::string::npos) width = end - p;
      EXPECT_EQ(end - p, width) << "table " << tables;
      p = end + 2;
    }
    EXPECT_GT(width, 0u);
  });
  EXPECT_GT(tables, 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, DebianDocumentTest,
                         ::testing::Values("/usr/share/doc/w3m/MANUAL.html",
                                           "/usr/share/doc/libffi8/html/Index.html"));

}  // namespace
}  // namespace formatter

namespace formatter {
namespace {

// A table without spans is drawn exactly as the same cells in today's markup form.
TEST(ScanHtmlTest, TableWithoutSpansIsTheMarkupTable) {
  const auto draw = [](bool html, const std::string& input) {
    Reader r;
    r.ctx.settings.pageWidth = 80;
    common::TestDir dir;
    common::CellStore store;
    store.Create(dir.Path());
    common::StringSink out;
    r.ctx.output = &out;
    if (html) {
      ScanHtml(r.ctx, input, store);
    } else {
      common::StringLineSource lines(input);
      ScanLines(r.ctx, lines, store);
    }
    r.ctx.output = nullptr;
    return out.text;
  };
  const std::string html = draw(true,
                                "<table><caption>Prices</caption><tr><th>Item<th>Price"
                                "<tr><td>Apple, red<td align=right>1.20<tr><td>Pear<br>green"
                                "<td align=center>n/a</table>");
  // The newline after the closing tag matters: it yields the empty line that ScanHtml writes after
  // each table.
  const std::string markup = draw(false,
                                  "<TABLE>\n<CAPTION>Prices</CAPTION>\n<TR><TH>Item<TH>Price\n"
                                  "<TR><TD>Apple, red<TD ALIGN=RIGHT>1.20\n"
                                  "<TR><TD>Pear<BR>green<TD ALIGN=CENTER>n/a\n</TABLE>\n");
  // Without this, two empty outputs would pass as equal.
  EXPECT_FALSE(html.empty());
  EXPECT_EQ(html, markup);
}

}  // namespace
}  // namespace formatter
