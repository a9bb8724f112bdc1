/*
 * Runs the scan on small inputs and compares the records left in the store, the output, the
 * console text and the exit status with what the rules of the two input modes give. ScanRun keeps
 * a run in memory around ScanLines, while the ScanInput tests go through ScanFileRun and real
 * files, so that opening, closing and clean-up are covered too. Single rules stand in tables of
 * cases; joining and cutting of markup are also checked on random lines against PlainMarkupScan, a
 * slow and simple model. A "<TABLE>" tag clears the store, so the records read after a scan are
 * those of the last table begun.
 */
#include "formatter/cell_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/early_end.h"
#include "common/files.h"
#include "common/keyboard.h"
#include "common/strings.h"
#include "common/test_dir.h"
#include "formatter/decode.h"
#include "formatter/layout.h"
#include "formatter/markup_tag.h"
#include "formatter/run_context.h"
#include "formatter/scan_test_run.h"

namespace formatter {
namespace {

// Strings rather than characters, so that "NULL" + BR joins texts; adding a character to a literal
// would move its pointer instead.
const std::string BR(1, LINE_BREAK_MARK);
const std::string RULE(1, RULE_MARK);

// A store record copied out for comparison, with all three fields compared. The case tables write
// `align` as a number: 1 is ALIGN_ASIS, which column-count cells get, and 6 is ALIGN_DEFAULT,
// which a cell tag without an alignment gives.
struct Record {
  int column;
  int align;
  std::string text;
  bool operator==(const Record&) const = default;
};

// GoogleTest finds this by its name and argument type and prints records with it when a comparison
// fails. Bytes outside printable ASCII come out as hex codes, so a CR LF shows as \xd\xa.
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << r.column << ", " << r.align << ", \"";
  // Unsigned, or a byte such as 0xA6 could become a negative int where char is signed and print as
  // ffffffa6.
  for (unsigned char c : r.text) {
    if (c < 32 || c >= 127)
      *os << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    else
      *os << c;
  }
  *os << "\"}";
}

// Counts the bytes written without keeping them (long outputs).
class CountingSink : public common::ByteSink {
 public:
  void Write(std::string_view bytes) override { size += bytes.size(); }
  size_t size = 0;
};

// One scan in memory: the input text, a store in a private folder, the output and the
// console kept as texts.
struct ScanRun {
  // A column count of 0 suits markup inputs, which take their columns from the tags. Without
  // `keys` the run gets a keyboard of its own.
  explicit ScanRun(int columnCount = 0, common::Keyboard* keys = nullptr)
      : ctx(console, keys != nullptr ? *keys : noKeys) {
    ctx.settings.columnCount = columnCount;
    ctx.settings.pageWidth = ctx.settings.width;
    ctx.settings.rule = "-";
    // ScanLines leaves the output to its caller, unlike ScanInput, which binds the file it
    // creates. A test may put another sink here before it scans.
    ctx.output = &output;
    store.Create(dir.Path());
  }

  // The exit status of the scan: 0 when it returned, else the status it ended with.
  int Scan(const std::string& input) {
    // Only RunEnd is turned into a status; another exception passes through and fails the test.
    // Records stored before the run ended stay readable, which the comparison with the plain scan
    // relies on.
    common::StringLineSource source(input);
    try {
      ScanLines(ctx, source, store);
    } catch (const common::RunEnd& end) {
      return end.status;
    }
    return 0;
  }

  // The records the store holds now (the last table collected).
  std::vector<Record> Records() {
    std::vector<Record> records;
    common::CellRecord r;
    // Reads from the first record whatever was read before. An end of table does not clear the
    // store, so inputs that close their table can be checked as well.
    store.Rewind();
    while (store.Next(r)) records.push_back({r.column, r.align, r.text});
    return records;
  }

  // Cuts the output at CR LF. A line end closes its line and opens no further one: "a\r\n\r\n"
  // gives "a" and "", while a last text without a line end is still returned.
  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < output.text.size()) {
      size_t end = output.text.find("\r\n", pos);
      if (end == std::string::npos) end = output.text.size();
      lines.push_back(output.text.substr(pos, end - pos));
      // For a last text without CR LF this goes two past the size, which ends the loop.
      pos = end + 2;
    }
    return lines;
  }

  // The order of members matters: the console takes consoleText, and ctx takes the console and
  // noKeys, so each is declared after what it needs. The folder comes first and is therefore
  // destroyed last, after the store that lives in it.
  common::TestDir dir;
  common::StringSink consoleText;
  common::Console console{consoleText, common::ConsoleMode{}};
  common::NoKeyboard noKeys;
  RunContext ctx;
  common::StringSink output;
  common::CellStore store;
};

struct RecordCase {
  // Becomes the end of the test's name, so GoogleTest needs it unique within its table and made of
  // letters and digits.
  const char* name;
  int columnCount;
  std::string input;
  std::vector<Record> records;
};

// Prints the name alone, since inputs can hold NUL and control bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class ScanRecords : public ::testing::TestWithParam<RecordCase> {};

// The console must stay empty too: a case that passes has caused no message.
TEST_P(ScanRecords, WritesTheseRecords) {
  const RecordCase& c = GetParam();
  ScanRun run(c.columnCount);
  ASSERT_EQ(run.Scan(c.input), 0) << run.consoleText.text;
  EXPECT_EQ(run.Records(), c.records);
  EXPECT_EQ(run.consoleText.text, "");
}

// A completed cell gets one blank at its end, hence "a ", and an empty line gives " ". With 3
// columns the fourth cell goes back to column 1; with 0 the first step to column 1 is already past
// the count, so each cell lands there. In "\038H41" the first decoding gives "&H41 " and the
// second "A", the blank being used up as the end of the code. CR LF becomes a break between the
// two decodings, so one that appears in the second stays CR LF. Texts with a NUL need their length
// given.
INSTANTIATE_TEST_SUITE_P(
    ColumnCount, ScanRecords,
    ::testing::Values(
        RecordCase{"CellsFillColumnsLeftToRight",
                   3,
                   "a\nb\nc\nd\ne\nf\ng\n",
                   {{1, 1, "a "},
                    {2, 1, "b "},
                    {3, 1, "c "},
                    {1, 1, "d "},
                    {2, 1, "e "},
                    {3, 1, "f "},
                    {1, 1, "g "}}},
        RecordCase{"ContinuedLineJoinsWithOneBlank",
                   2,
                   "first part__\nsecond part\n",
                   {{1, 1, "first part second part "}}},
        RecordCase{"ContinuationMustEndTheLine", 2, "first part__ \n", {{1, 1, "first part__  "}}},
        RecordCase{"LeadingBlanksGoTrailingStay", 2, "   a  \n\n", {{1, 1, "a   "}, {2, 1, " "}}},
        RecordCase{"ContinuationOverSeveralLines", 1, "a__\n  b__\n__\nc\n", {{1, 1, "a b c "}}},
        RecordCase{"NullWordKeptByAppendedBlank", 2, "NULL\n", {{1, 1, "NULL "}}},
        RecordCase{"DecodedTwice", 2, "\\038H41\n", {{1, 1, "A"}}},
        RecordCase{"NullWordFromSecondDecoding", 2, "\\038H4E554C4C\n", {{1, 1, ""}}},
        RecordCase{"BreakFromSecondDecodingStaysCrLf", 2, "\\038H3C42523E\n", {{1, 1, "\r\n"}}},
        RecordCase{
            "BreakBeforeAppendedBlankIsNoNullWord", 2, "NULL<br>\n", {{1, 1, "NULL" + BR + " "}}},
        RecordCase{"CrLfCodesBecomeForcedBreak", 2, "x&H0D0Ay\n", {{1, 1, "x" + BR + "y "}}},
        RecordCase{
            "NoColumnCountPutsEveryCellInColumnOne", 0, "a\nb\n", {{1, 1, "a "}, {1, 1, "b "}}},
        RecordCase{"ContinuedLastLineIsFlushedAtTheEnd", 2, "a\nb__", {{1, 1, "a "}, {2, 1, "b"}}},
        RecordCase{
            "CommentAndOptionLinesDropped", 2, ";x\n:x\n/*x\n/=x\nkept\n", {{1, 1, "kept "}}},
        RecordCase{"CommentedTableTagDoesNotSwitch", 1, ";<TABLE>\n<TD>x\n", {{1, 1, "<TD>x "}}},
        RecordCase{"IndentedTableTagDoesNotSwitch",
                   1,
                   "  <TABLE>\n<TD>x\n",
                   {{1, 1, "<TABLE> "}, {1, 1, "<TD>x "}}},
        RecordCase{"TableTagWithAttributesDoesNotSwitch",
                   1,
                   "<TABLE BORDER=1>\n",
                   {{1, 1, "<TABLE BORDER=1> "}}},
        RecordCase{"BinaryBytesCarried",
                   1,
                   std::string("a\0b\rc\x01\n", 7),
                   {{1, 1, std::string("a\0b\rc\x01 ", 7)}}}),
    [](const auto& info) { return info.param.name; });

// Markup cells are decoded once and get no blank at the end, so NULL is the whole text and becomes
// empty, yet still leaves a record. Alignment is found as a plain substring: VALIGN=CENTER
// contains ALIGN=CENTER and gives 4, while the quoted "RIGHT" does not match and gives 6. A tag
// between two texts separates them, so a<B>b gives "a b". After "</TABLE>" cells are neither
// stored nor checked, so the text right after "<TR>", before a first cell, does not end the run.
INSTANTIATE_TEST_SUITE_P(
    Markup, ScanRecords,
    ::testing::Values(
        RecordCase{"NullWordGivesEmptyText", 0, "<TABLE>\n<TD>NULL\n", {{1, 6, ""}}},
        RecordCase{"DecodedOnce", 0, "<TABLE>\n<TD>\\038H41\n", {{1, 6, "&H41"}}},
        RecordCase{"AlignmentFromPlainSubstring",
                   0,
                   "<TABLE>\n<TD ALIGN=RIGHT>42<TD ALIGN=\"RIGHT\">42<td align=right>42"
                   "<TD ALIGN=BLEEDLEFT>a<TD VALIGN=CENTER>b<TH ALIGN=JUSTIFY>c"
                   "<TD ALIGN=BLEEDRIGHT>d<TD ALIGN=LEFT>e\n",
                   {{1, 5, "42"},
                    {2, 6, "42"},
                    {3, 5, "42"},
                    {4, 2, "a"},
                    {5, 4, "b"},
                    {6, 3, "c"},
                    {7, 5, "d"},
                    {8, 2, "e"}}},
        RecordCase{"LowerCaseTableTagSwitches", 0, "<table>\n<td>x\n", {{1, 6, "x"}}},
        RecordCase{"BreakBeforeJoiningBlank",
                   0,
                   "<TABLE>\n<TD>one<BR>two\n<TD>one<BR>\ntwo\n",
                   {{1, 6, "one" + BR + " two"}, {2, 6, "one" + BR + " two"}}},
        RecordCase{
            "LinesOfOneCellJoinWithBlank", 0, "<TABLE>\n<TD>one\n   two\n", {{1, 6, "one two"}}},
        RecordCase{"RuleOnItsOwnLine",
                   0,
                   "<TABLE>\n<TD>above<HR>below\n",
                   {{1, 6, "above" + BR + RULE + BR + " below"}}},
        RecordCase{
            "EmptyCellAdvancesTheColumn", 0, "<TABLE>\n<TD><TD>x\n</TABLE>\n", {{2, 6, "x"}}},
        RecordCase{"RowStartsAgainAtColumnOne",
                   0,
                   "<TABLE>\n<TR><TD>a<TD>b\n<TR><TD>c</TD>\n",
                   {{1, 6, "a"}, {2, 6, "b"}, {1, 6, "c"}}},
        RecordCase{"LessThanWithoutGreaterIsText",
                   0,
                   "<TABLE>\n<TD>a<b\n<TD><x < y\n",
                   {{1, 6, "a<b"}, {2, 6, "<x < y"}}},
        RecordCase{"UnknownTagsSeparatePieces", 0, "<TABLE>\n<TD>a<B>b</B>\n", {{1, 6, "a b"}}},
        RecordCase{"CodedLineBreakCarried", 0, "<TABLE>\n<TD>x&H0D0Ay\n", {{1, 6, "x\r\ny"}}},
        RecordCase{
            "TableTagDropsPendingText", 0, "<TABLE>\nstray\n<TABLE>\n<TD>x\n", {{1, 6, "x"}}},
        RecordCase{"NothingWrittenWhileNoTableIsOpen",
                   0,
                   "<TABLE>\n<TD>a\n</TABLE>tail\nmore<TR>text<TD>y<TD><TD><TD><TD><TD><TD>"
                   "<TD><TD><TD><TD><TD><TD><TD><TD><TD><TD><TD><TD><TD><TD>z\n</TABLE>\n"
                   "<TABLE>\n<TD>b\n",
                   {{1, 6, "b"}}},
        RecordCase{
            "VerbatimTagsRestOfLineStillScanned", 0, "<TABLE>\n<VERBATIM><TD>z\n", {{1, 6, "z"}}}),
    [](const auto& info) { return info.param.name; });

// Most cells are stored as they stand, without the decoding's copies; on tricky texts the
// records must be those of the decoding route: a column-count cell decoded with its blank,
// CR LF turned into a break and decoded again when it holds a code; a markup cell decoded.
TEST(ScanLines, CellsStoredAsTheyStandMatchTheDecodingRoute) {
  // The shortcut has to tell texts that decoding changes from those it leaves alone, so the list
  // holds code marks at the start, inside and at the end, null words and break tags in mixed case,
  // near misses of both, NUL bytes and bytes that are not valid UTF-8.
  const std::string texts[] = {"plain",
                               "N",
                               "trailing ",
                               "a&H41",
                               "ends&",
                               "ends\\",
                               "\\",
                               "&",
                               "\\065",
                               "\\013\\010",
                               "&H0D0A",
                               "NULL",
                               "null",
                               "(none)",
                               "NULL^NONE",
                               "nothing",
                               "x<BR>y",
                               "x<br>y",
                               "<bR>",
                               "a<",
                               "<",
                               "a\rb",
                               std::string("nu\0ll", 5),
                               std::string("\0&", 2),
                               "Caf\xC3\xA9",
                               "&U+00E9",
                               "\xA6",
                               "&H4\xA6"};
  for (const bool utf8 : {false, true}) {
    const common::TextMode mode = utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
    for (const std::string& text : texts) {
      ScanRun columns(1);
      // Set before the scan, because its state takes the text mode once, when it is built.
      columns.ctx.settings.utf8 = utf8;
      // The two blanks in front must vanish, so they are left out of the expected text.
      ASSERT_EQ(columns.Scan("  " + text + "\n"), 0) << text;
      std::string expected = DecodeText(text + " ", mode);
      common::REPLACST(expected, "\r\n", BR);
      // The condition belongs to the rule: a text with no code mark left after the first decoding
      // is not decoded again.
      if (expected.find_first_of("&\\") != std::string::npos) expected = DecodeText(expected, mode);
      EXPECT_EQ(columns.Records(), (std::vector<Record>{{1, ALIGN_ASIS, expected}})) << text;

      if (text.find('>') != std::string::npos) continue;  // a tag in markup
      ScanRun markup;
      markup.ctx.settings.utf8 = utf8;
      // "a<" and "<" stay in the test here: with no ">" after it on the line, "<" is text.
      ASSERT_EQ(markup.Scan("<TABLE>\n<TR><TD>" + text + "\n"), 0) << text;
      const std::string_view piece = common::TrimLeading(text);
      std::vector<Record> records;
      // Emptiness is judged before decoding. "NULL" decodes to nothing but still gives a record
      // with an empty text.
      if (!piece.empty()) records.push_back({1, ALIGN_DEFAULT, DecodeText(piece, mode)});
      EXPECT_EQ(markup.Records(), records) << text;
    }
  }
}

// The markup scan as plainly written, for tables without an end tag or verbatim blocks:
// tags and texts cut by searching, pieces joined with one blank, the joined text trimmed.
struct PlainMarkupScan {
  // Works on one line without its line end. It stops once `status` is set, as the real scan ends
  // its run at the refused cell.
  void Line(std::string_view line) {
    std::string_view rest = common::TrimLeading(line);
    while (!rest.empty() && status == 0) {
      const size_t open = rest.find('<');
      // The ">" is looked for from the "<" on, so one standing earlier belongs to the text. If
      // none follows, all the rest is text, later "<" included.
      const size_t close = open == std::string_view::npos ? open : rest.find('>', open);
      if (close == std::string_view::npos) {
        Text(rest);
        return;
      }
      if (open > 0) Text(rest.substr(0, open));
      Tag(rest.substr(open, close + 1 - open));
      rest.remove_prefix(close + 1);
    }
  }
  // Adds the blank, trims the front, then adds the piece. After "a", the piece "b" gives "a b"; on
  // an empty text the blank itself is trimmed. The piece is added untrimmed, so one made of blanks
  // stays until the next one is joined.
  void Text(std::string_view piece) {
    pending += ' ';
    pending.erase(0, std::min(pending.find_first_not_of(' '), pending.size()));
    pending += piece;
  }
  // Reads tag names and alignments, and decodes texts, with the same functions as the scan. A
  // difference between the two therefore points to cutting, joining or the order of steps, not to
  // those functions.
  void Tag(std::string_view tag) {
    const TagName name = ReadTagName(tag, common::TextMode::BYTES);
    switch (name.kind) {
      case TagKind::CELL:
        // Before the column moves on, since the pending text belongs to the cell begun earlier.
        Flush();
        ++column;
        align = name.attributes ? TagAlignment(tag, common::TextMode::BYTES) : ALIGN_DEFAULT;
        break;
      case TagKind::ROW:
        Flush();
        column = 0;
        break;
      case TagKind::BREAK:
        pending += BR;
        break;
      case TagKind::RULE:
        pending += BR + RULE + BR;
        break;
      case TagKind::CAPTION:
        caption.clear();
        break;
      case TagKind::CAPTION_END:
        caption = DecodeText(pending);
        pending.clear();
        break;
      case TagKind::TABLE:
        // Mirrors the clearing of the store, so that only the last table's records are compared.
        records.clear();
        column = 0;
        pending.clear();
        break;
      default:
        break;
    }
  }
  // An empty text returns before the column check, so an empty cell past the last column or an
  // empty row start is no error.
  void Flush() {
    if (pending.empty()) return;
    if (column < 1 || column > MAX_COLUMNS) {
      status = EXIT_USAGE;
      return;
    }
    records.push_back({column, align, DecodeText(pending)});
    pending.clear();
  }

  std::string pending;
  int column = 0;
  int align = ALIGN_ASIS;
  std::vector<Record> records;
  std::string caption;
  int status = 0;
};

// Random markup lines (tags in every case, attributes, unknown and over-long tags, "<"
// without ">", blanks, codes, cells continued over lines) scanned by ScanLines and by the
// plain scan.
TEST(ScanLines, MarkupMatchesThePlainScanOnRandomLines) {
  // The pieces avoid what the plain scan does not model: no end of table, no verbatim tags, and
  // none that begins with a comment mark, as such a line would be dropped. "<T\xA6" is split from
  // "BLE>" because B is a hex digit and would be read as part of the escape.
  const std::string_view pieces[] = {"<TD>",
                                     "<td>",
                                     "<Th>",
                                     "<TR><TD>",
                                     "<tr><td>",
                                     "</TD>",
                                     "</TR>",
                                     "<BR>",
                                     "<hR>",
                                     "<TD ALIGN=RIGHT>",
                                     "<td align=justify>",
                                     "<TH ALIGN=x ALIGN=LEFT>",
                                     "<TD\xA6LIGN=CENTER>",
                                     "<T\xA6"
                                     "BLE><TD>",
                                     "<CAPTION>",
                                     "</caption>",
                                     "<title>",
                                     "</TITLE >",
                                     "<FONT SIZE=2>",
                                     "<TDXXXXXXXXXXXXXXX>",
                                     "<>",
                                     "<",
                                     ">",
                                     "a<b",
                                     "text",
                                     "two words",
                                     " ",
                                     "   ",
                                     "&H41",
                                     "\\065",
                                     "NULL",
                                     "null",
                                     "x&H4e554C4C",
                                     "\x80\xFF",
                                     std::string_view("\0", 1),
                                     "\r",
                                     "<BR",
                                     "410,229.18"};
  // A fixed seed, with remainders taken directly: the standard fixes this generator's numbers, but
  // not those of its distributions, so a failing round comes back the same everywhere.
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    // The first line switches to markup and the second opens a cell, so that text at the start of
    // the random lines has a column. A later "<TR>" can still leave text without one, and then
    // both sides must refuse it.
    std::vector<std::string> lines = {"<TABLE>", "<TD>"};
    const int count = 1 + static_cast<int>(random() % 12);
    for (int l = 0; l < count; ++l) {
      std::string line(random() % 3, ' ');
      const int size = static_cast<int>(random() % 14);
      for (int p = 0; p < size; ++p) line += pieces[random() % std::size(pieces)];
      lines.push_back(line);
    }
    std::string input;
    PlainMarkupScan plain;
    for (const std::string& line : lines) {
      // A CR before the LF is dropped: the plain scan sees the line without it.
      const bool crLf = random() % 4 == 0;
      input += line + (crLf ? "\r\n" : "\n");
      std::string_view seen = line;
      // Without an added CR, one that ends the line itself stands before the LF and is dropped.
      // With an added CR only that one goes, and the line's own stays.
      if (!crLf && !seen.empty() && seen.back() == '\r') seen.remove_suffix(1);
      if (plain.status == 0) plain.Line(seen);
    }
    // The end of the input stores the last cell, and can refuse it.
    if (plain.status == 0) plain.Flush();
    ScanRun run;
    ASSERT_EQ(run.Scan(input), plain.status) << input;
    // Compared after a refusal as well: the cells stored before it must be the same.
    ASSERT_EQ(run.Records(), plain.records) << input;
    ASSERT_EQ(run.ctx.settings.caption, plain.caption) << input;
  }
}

// The store is open from the start, so the "<TABLE>" line lays out the cells collected so far
// before it clears them.
TEST(ScanLines, ColumnCountLinesBeforeFirstTableAreATableOfTheirOwn) {
  ScanRun run(1);
  ASSERT_EQ(run.Scan("plain\n<TABLE>\n<TD>x\n</TABLE>\n"), 0);
  std::vector<std::string> lines = run.OutputLines();
  // Two tables of one row each (top, text, bottom), then the pass-through line.
  ASSERT_EQ(lines.size(), 7u) << run.output.text;
  EXPECT_NE(lines[1].find("plain"), std::string::npos);
  EXPECT_NE(lines[4].find("x"), std::string::npos);
  EXPECT_EQ(lines[6], "");
}

TEST(ScanLines, CaptionTags) {
  ScanRun run;
  // The first line comes before the switch to markup, so it is a column-count cell and its tags
  // are not acted on. The caption's end tag takes the pending text away; left there, "<TD>" would
  // find it before the first column and refuse it.
  ASSERT_EQ(run.Scan("<TITLE>first</TITLE>\n<TABLE>\n<CAPTION>My<BR>cap</CAPTION><TD>x\n"), 0);
  EXPECT_EQ(run.ctx.settings.caption, "My" + BR + " cap");
  EXPECT_EQ(run.Records(), (std::vector<Record>{{1, 6, "x"}}));

  ScanRun opened;
  opened.ctx.settings.caption = "from options";
  // The opening tag alone empties a caption set beforehand.
  ASSERT_EQ(opened.Scan("<TABLE>\n<CAPTION>\n"), 0);
  EXPECT_EQ(opened.ctx.settings.caption, "");
}

TEST(ScanLines, EndOfTableLinePassesItsRestThrough) {
  ScanRun run;
  ASSERT_EQ(run.Scan("<TABLE>\n<TD>x\n</TABLE>\n<TABLE>\n<TD>y\n</table>  after <TD>\n"), 0);
  std::vector<std::string> lines = run.OutputLines();
  ASSERT_EQ(lines.size(), 8u) << run.output.text;
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[7], "  after <TD>");
}

TEST(ScanLines, SecondEndOfTableLaysTheSameCellsOutAgain) {
  ScanRun run;
  // The end tag closes the table without clearing its cells, so a second one finds them again and
  // writes the same four lines.
  ASSERT_EQ(run.Scan("<TABLE>\n<TD>x\n</TABLE>\n</TABLE>\n"), 0);
  std::vector<std::string> lines = run.OutputLines();
  ASSERT_EQ(lines.size(), 8u) << run.output.text;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            std::vector<std::string>(lines.begin() + 4, lines.end()));
}

TEST(ScanLines, TableWithoutEndIsLaidOutAtTheEnd) {
  struct Case {
    int columnCount;
    std::string input;
  };
  // The cases are column-count cells, a last line without a line end and a table of several rows.
  // Three lines are the least a table takes: top, text and bottom.
  for (const Case& c :
       {Case{3, "a\nb\n"}, Case{0, "<TABLE>\n<TD>x"}, Case{0, "<TABLE>\n<TR><TD>x\n<TR><TD>y"}}) {
    ScanRun run(c.columnCount);
    ASSERT_EQ(run.Scan(c.input), 0);
    EXPECT_GE(run.OutputLines().size(), 3u) << c.input;
  }
}

TEST(ScanLines, VerbatimBlockCopiedUnchanged) {
  ScanRun run;
  // Comment lines are dropped inside the block too, since they are tested first. "</verbatim> x"
  // is copied because the end tag must be the whole line. The last "<TABLE>" discards "not
  // copied", which would otherwise be stored at the end with no column and end the run.
  ASSERT_EQ(run.Scan("<TABLE>\n<VERBATIM>\n  keep <TD> this  \n;dropped\n/=dropped\n"
                     "</verbatim> x\n\n</Verbatim>\nnot copied\n<TABLE>\n"),
            0);
  EXPECT_EQ(run.output.text, "  keep <TD> this  \r\n</verbatim> x\r\n\r\n");
  EXPECT_TRUE(run.Records().empty());
}

TEST(ScanLines, TextBeforeFirstCellShowsMarkupHelp) {
  // The text is stored by the next tag, "<TD>" in the first input and "<TR>" in the second. That
  // happens before the tag changes the column, so it is still 0 and refused.
  for (const char* input : {"<TABLE>\n<TR>text<TD>x\n", "<TABLE>\ntext\n<TR>"}) {
    ScanRun run;
    EXPECT_EQ(run.Scan(input), EXIT_USAGE);
    EXPECT_EQ(run.consoleText.text,
              "Incorrect use of imbedded HTML commands.\n"
              "Full-blown table should look like this:\n"
              "  <TABLE>\n"
              "  <CAPTION>title information</CAPTION>\n"
              "  <TR><TH>item</TH><TH>item</TH></TR>\n"
              "  <TR><TD>item</TD><TD>item</TD></TR>\n"
              "  </TABLE>\n"
              "Much is optional.  Simplified table:\n"
              "   <TABLE>\n"
              "   <TR><TD>item<TD>item<TD>item\n"
              "   <TR><TD>item<TD>item<TD>item\n"
              "   </TABLE>\n");
  }
}

TEST(ScanLines, TwentyFirstColumnStopsTheRun) {
  std::string row = "<TR>";
  for (int c = 1; c <= 20; ++c) row += "<TD>" + std::to_string(c);

  ScanRun fits;
  EXPECT_EQ(fits.Scan("<TABLE>\n" + row + "\n</TABLE>\n"), 0);
  EXPECT_EQ(fits.Records().size(), 20u);

  ScanRun over;
  // The text "21" waits as the pending cell and is refused only when the input ends. The first
  // table was laid out by then and stays in the output.
  EXPECT_EQ(over.Scan("<TABLE>\n<TD>before\n</TABLE>\n<TABLE>\n" + row + "<TD>21\n"), EXIT_USAGE);
  EXPECT_EQ(over.consoleText.text,
            "Sorry.  But program is currently limited to handle 20 columns.\n"
            "Contact Odran Quillby if this is a serious problem for you.\n");
  EXPECT_NE(over.output.text.find("before"), std::string::npos);

  // An empty 21st cell writes no record, so nothing is refused.
  ScanRun empty;
  EXPECT_EQ(empty.Scan("<TABLE>\n" + row + "<TD>\n"), 0);
}

TEST(ScanLines, EscapeEndsTheScan) {
  // A key other than Escape comes first and must neither end the run nor hide the Escape behind
  // it. Column-count cells are laid out only at a "<TABLE>" line or at the end, so nothing has
  // been written.
  common::ScriptedKeyboard keys({'x', common::KEY_ESCAPE});
  ScanRun run(1, &keys);
  EXPECT_EQ(run.Scan("a\nb\n"), EXIT_ESCAPE);
  EXPECT_EQ(run.consoleText.text, "Escape pressed.  Aborting...\n");
  EXPECT_EQ(run.output.text, "");
}

// Sizes that a cost growing with the square of the input would not finish.
TEST(ScanLines, LongCellsAndLinesInLinearTime) {
  {
    // One cell continued over 100000 lines.
    std::string input;
    for (int i = 0; i < 100000; ++i) input += "word word word word word word__\n";
    input += "end\n";
    ScanRun run(1);
    CountingSink sink;
    run.ctx.output = &sink;
    ASSERT_EQ(run.Scan(input), 0);
    std::vector<Record> records = run.Records();
    ASSERT_EQ(records.size(), 1u);
    // Each line gives 29 characters and a joining blank, 30 in all; the last gives "end" and the
    // blank a completed cell gets, which is 4.
    EXPECT_EQ(records[0].text.size(), 100000u * 30 + 4);
    EXPECT_GT(sink.size, 0u);
  }
  {
    // One line of 100000 rows, and one cell of 10 MB with a tag every 100 bytes.
    std::string line;
    for (int i = 0; i < 100000; ++i) line += "<TR><TD>a<TD>b";
    std::string cell = "<TD>";
    for (int i = 0; i < 100000; ++i) cell += std::string(95, 'x') + "<BR>";
    ScanRun run;
    CountingSink sink;
    run.ctx.output = &sink;
    ASSERT_EQ(run.Scan("<TABLE>\n" + line + "\n</TABLE>\n<TABLE>\n" + cell + "\n"), 0);
    // The second "<TABLE>" cleared the 200000 cells of the first table, so one record is left.
    std::vector<Record> records = run.Records();
    ASSERT_EQ(records.size(), 1u);
    // Each repeat gives 95 letters, the break mark and a blank that joins the next text, 97 in
    // all; no text follows the last one, hence one less.
    EXPECT_EQ(records[0].text.size(), 100000u * 97 - 1);
  }
}

TEST(ScanInput, WritesOutputFileAndRemovesStore) {
  ScanFileRun run;
  run.work.WriteFile("in.txt", "<TABLE>\r\n<TD>x\r\n</TABLE>\r\nlast");
  // One byte longer than the 23 bytes written over it, so a file that was not emptied first would
  // keep a remnant.
  run.work.WriteFile("out.tab", "old content that must go");
  ASSERT_EQ(run.Run(), 0) << run.message;
  // "last" is missing because text after an end of table is discarded; the empty line at the end
  // is the rest of the "</TABLE>" line.
  EXPECT_EQ(common::ReadWholeFile(run.work.Join("out.tab")),
            "\xC9\xCD\xCD\xCD\xBB\r\n\xBA x \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n\r\n");
  EXPECT_EQ(run.consoleText.text, "");
  EXPECT_TRUE(run.TmpEmpty());
  // The file object is gone once ScanInput returns, so a pointer left here would dangle.
  EXPECT_EQ(run.ctx.output, nullptr);
}

TEST(ScanInput, ReportsPagesWhenPaging) {
  ScanFileRun run;
  run.ctx.settings.pageLength = 2;
  run.work.WriteFile("in.txt", "<TABLE>\n<TD>x\n</TABLE>\n<TABLE>\n<TD>y\n</TABLE>\n");
  ASSERT_EQ(run.Run(), 0) << run.message;
  // The count shown is the completed pages plus one, so two were completed here. The number brings
  // a blank of its own on each side, hence the two before the 3.
  EXPECT_EQ(run.consoleText.text, "Pages written:  3 \n");
}

TEST(ScanInput, DirectoryOutputRefusedBeforeAnythingIsCreated) {
  ScanFileRun run;
  run.work.WriteFile("in.txt", "a\n");
  // The name is refused by its ending before a file is opened, so neither a store nor a file
  // called "*" may appear.
  run.ctx.settings.outputFile = run.work.Path() + "/*";
  EXPECT_EQ(run.Run(), common::EXIT_IO_FAILURE);
  EXPECT_EQ(run.message, "Cannot create " + run.work.Path() + "/*: Is a directory");
  EXPECT_TRUE(run.TmpEmpty());
  EXPECT_FALSE(std::filesystem::exists(run.work.Path() + "/*"));
}

TEST(ScanInput, FailuresEndWithStatusOneAndNoStoreLeft) {
  {
    ScanFileRun run;
    run.work.WriteFile("in.txt", "a\n");
    // The store is created before the output, so it already exists when this fails and has to be
    // removed as the exception passes.
    run.ctx.settings.outputFile = run.work.Join("missing/out.tab");
    EXPECT_EQ(run.Run(), common::EXIT_IO_FAILURE);
    EXPECT_EQ(run.message,
              "Cannot create " + run.work.Join("missing/out.tab") + ": No such file or directory");
    EXPECT_TRUE(run.TmpEmpty());
  }
  {
    ScanFileRun run;
    run.work.WriteFile("in.txt", "a\n");
    // A Linux device that opens normally and fails writes with "no space left", so the error comes
    // from writing rather than from creating.
    run.ctx.settings.outputFile = "/dev/full";
    EXPECT_EQ(run.Run(), common::EXIT_IO_FAILURE);
    EXPECT_EQ(run.message, "Cannot write /dev/full: No space left on device");
    EXPECT_TRUE(run.TmpEmpty());
  }
  {
    common::ScriptedKeyboard escape({common::KEY_ESCAPE});
    ScanFileRun run;
    // A second context with the same settings, because the keyboard is given when a context is
    // built. ScanInput is called directly to see the exception itself and the output pointer
    // cleared after it.
    RunContext ctx(run.console, escape);
    ctx.settings = run.ctx.settings;
    run.work.WriteFile("in.txt", "a\n");
    EXPECT_THROW(ScanInput(ctx), common::RunEnd);
    EXPECT_TRUE(run.TmpEmpty());
    EXPECT_EQ(ctx.output, nullptr);
  }
}

// A large table written on worker threads: the same file as on one thread, and a failed
// write on the writing thread ends the run as on one thread, no scratch file left.
TEST(ScanInput, TablesOnWorkerThreadsWriteTheSameAndFailTheSame) {
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    // Three lines make one row at 3 columns; for i = 5 they are "row 5", "35.5" and "some words".
    input += "row " + std::to_string(i) + "\n" + std::to_string(i * 7 % 1000) + ".5\nsome words\n";
  }
  std::string written[2];
  // The thread count is the only setting that differs between the two rounds, so a difference in
  // the files comes from it.
  for (int threads : {0, 3}) {
    ScanFileRun run;
    run.ctx.settings.columnCount = 3;
    run.ctx.settings.width = 40;
    run.ctx.settings.pageWidth = 60;
    run.ctx.workerTuning.threads = threads;
    run.ctx.workerTuning.minCells = 0;
    run.work.WriteFile("in.txt", input);
    ASSERT_EQ(run.Run(), 0) << run.message;
    written[threads == 0 ? 0 : 1] = common::ReadWholeFile(run.work.Join("out.tab"));
    EXPECT_TRUE(run.TmpEmpty());

    ScanFileRun full;
    full.ctx.settings = run.ctx.settings;
    full.ctx.settings.outputFile = "/dev/full";
    full.ctx.workerTuning = run.ctx.workerTuning;
    full.work.WriteFile("in.txt", input);
    EXPECT_EQ(full.Run(), common::EXIT_IO_FAILURE);
    EXPECT_EQ(full.message, "Cannot write /dev/full: No space left on device");
    EXPECT_TRUE(full.TmpEmpty());
  }
  // Guards the comparison below, which two empty or cut-off files would also pass.
  EXPECT_GT(written[0].size(), 200000u);
  EXPECT_EQ(written[1], written[0]);
}

}  // namespace
}  // namespace formatter
