/*
 * Checks how a cell is written as wrapped lines, through both WriteCell and AppendCellLines. A
 * table of cells gives the exact bytes expected of each, a long cell is wrapped and put together
 * again to show that nothing is lost, and random cells compare the two functions. They differ in
 * code only for wrapped, non-empty cells without a line break escape; for the others both go
 * through the same piecewise writer.
 */
#include "extractor/cell_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace extractor {
namespace {

struct WrapCase {
  const char* name;
  std::string cell;
  int width;
  bool wrap;
  const char* continuation;
  std::string lines;  // the bytes written, CR LF included
};

TEST(WriteCellTest, Lines) {
  const std::string word100(100, 'w');
  // With width 10, "The quick " has its last blank at offset 9, so the line is "The quick" and
  // that blank goes. An escape counts by where it begins: after nine digits it starts on the tenth
  // byte and stays whole, making a line of 17 bytes; after twelve letters it starts too late, so
  // the width cuts first.
  const WrapCase cases[] = {
      {"line break ends a line", "Line one\\013\\010Line two", 80, true, "__",
       "Line one\\013\\010__\r\n  Line two\r\n"},
      {"no wrapping: one line", "Line one\\013\\010Line two", 80, false, "__",
       "Line one\\013\\010Line two\r\n"},
      {"cut at the last blank", "The quick brown fox", 10, true, "__",
       "The quick__\r\n  brown fox\r\n"},
      {"long word cut at the width", word100, 80, true, "__",
       std::string(80, 'w') + "__\r\n  " + std::string(20, 'w') + "\r\n"},
      {"no wrapping: long word whole", word100, 80, false, "__", word100 + "\r\n"},
      {"other continuation", "The quick brown fox", 10, true, "+", "The quick+\r\n  brown fox\r\n"},
      {"empty continuation", "The quick brown fox", 10, true, "", "The quick\r\n  brown fox\r\n"},
      {"empty cell", "", 80, true, "__", "\r\n"},
      {"empty cell, no wrapping", "", 80, false, "__", "\r\n"},
      {"exactly the width", "0123456789", 10, true, "__", "0123456789\r\n"},
      {"one byte over", "0123456789A", 10, true, "__", "0123456789__\r\n  A\r\n"},
      {"only the blank at the cut is dropped", "aaaa  bbbb", 5, true, "__",
       "aaaa__\r\n   bbbb\r\n"},
      {"blanks after a line break are dropped", "a\\013\\010   b", 80, true, "__",
       "a\\013\\010__\r\n  b\r\n"},
      {"a break at the end stays on its line", "abc\\013\\010", 80, true, "__",
       "abc\\013\\010\r\n"},
      {"a break at the width may pass it", "123456789\\013\\010x", 10, true, "__",
       "123456789\\013\\010__\r\n  x\r\n"},
      {"a break beyond the width waits", "aaaaaaaaaaaa\\013\\010b", 10, true, "__",
       "aaaaaaaaaa__\r\n  aa\\013\\010__\r\n  b\r\n"},
      {"two breaks", "a\\013\\010b\\013\\010c", 80, true, "__",
       "a\\013\\010__\r\n  b\\013\\010__\r\n  c\r\n"},
      {"width one", "ab", 1, true, "__", "a__\r\n  b\r\n"},
  };
  for (const WrapCase& c : cases) {
    ExtractorSettings settings;
    settings.wrapWidth = c.width;
    settings.wrap = c.wrap;
    settings.continuation = c.continuation;
    common::StringSink out;
    WriteCell(c.cell, settings, out);
    EXPECT_EQ(out.text, c.lines) << c.name;
    common::StringSink batched;
    {
      LineBatch batch(batched);
      // Text already in the batch shows that the cell's lines are added after it and don't replace
      // it.
      batch.Append("before|");
      AppendCellLines(c.cell, settings, batch);
      batch.Finish();
    }
    EXPECT_EQ(batched.text, "before|" + c.lines) << c.name << " (batched)";
  }
}

// A long cell with breaks far apart: every piece is found once, whatever the cell's size.
TEST(WriteCellTest, LongCellKeepsEveryByte) {
  std::string cell;
  // Single blanks and short words make the wrapping reversible: no word is longer than the width,
  // so each cut falls at a blank or after an escape.
  for (int i = 0; i < 2000; ++i)
    cell += "word" + std::to_string(i) + (i % 97 == 0 ? "\\013\\010" : " ");
  ExtractorSettings settings;
  // The continuation keeps its default, which the checks below take to be "__".
  settings.wrapWidth = 37;
  common::StringSink out;
  WriteCell(cell, settings, out);
  // Undo the wrapping: drop each line's indent and continuation, put back the one blank a
  // cut at a blank dropped.
  std::string joined;
  std::size_t pos = 0;
  bool first = true;
  while (pos < out.text.size()) {
    std::size_t end = out.text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    std::string_view line = std::string_view(out.text).substr(pos, end - pos);
    pos = end + 2;
    if (!first) {
      ASSERT_EQ(line.substr(0, 2), "  ");
      line.remove_prefix(2);
    }
    first = false;
    const bool last = pos == out.text.size();
    if (!last) {
      ASSERT_EQ(line.substr(line.size() - 2), "__");
      line.remove_suffix(2);
    }
    // An escape may begin on the last byte within the width, offset 36, and its eight bytes then
    // end the line at 44, which is 37 + 7.
    EXPECT_LE(line.size(), 37u + 7u);
    joined += line;
    // A line ending in an escape was cut there and lost no blank, as a word follows directly. The
    // last line wasn't cut, so it gets none either.
    if (!last && !joined.ends_with("\\013\\010")) joined += ' ';
  }
  EXPECT_EQ(joined, cell);
}

// Random cells of words, runs of blanks and now and then a line break escape, at random
// widths: the lines batched, which take most cells whole, are those WriteCell writes.
TEST(WriteCellTest, BatchedLinesMatchOnRandomCells) {
  // The order matters: the two pieces with a backslash come last, so that taking two off the count
  // leaves them out. The long word is wider than many of the widths and forces cuts inside a word.
  const std::vector<std::string> pieces = {"a",          "word", std::string(30, 'w'), " ", "  ",
                                           "\\013\\010", "\\"};
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    std::string cell;
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) {
      // The escapes in one cell of four, so that most take the batched way.
      const std::size_t kinds = round % 4 == 0 ? pieces.size() : pieces.size() - 2;
      cell += pieces[random() % kinds];
    }
    ExtractorSettings settings;
    settings.wrapWidth = static_cast<int>(1 + random() % 50);
    // The cycles of 3 and 4 rounds have no common factor, so cells with and without escapes both
    // meet the empty continuation.
    settings.continuation = round % 3 == 0 ? "" : "__";
    common::StringSink out;
    WriteCell(cell, settings, out);
    common::StringSink batched;
    {
      LineBatch batch(batched);
      AppendCellLines(cell, settings, batch);
      batch.Finish();
    }
    ASSERT_EQ(batched.text, out.text) << testing::PrintToString(cell) << " " << settings.wrapWidth;
  }
}

}  // namespace
}  // namespace extractor
