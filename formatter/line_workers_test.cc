#include "formatter/line_workers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "formatter/scan_test_run.h"

namespace formatter {
namespace {

// Random tables in markup (rows begun on lines of their own and in the middle of lines,
// cells continued over lines, breaks and rules, comment lines, text before a cell, too
// many columns, tables ended and begun again, captions, verbatim blocks, long lines, CR LF,
// no LF at the end) scanned with rows on workers in pieces of a few bytes and in order on
// one thread: the same outcome, byte for byte.
TEST(RowsOnWorkers, MatchTheScanInOrderOnRandomTables) {
  const std::string_view pieces[] = {"<TR>",  "<tr>",      "  <TR>",   "<TR ALIGN=x>",
                                     "<TD>",  "<td>",      "<TH>",     "<TD ALIGN=RIGHT>",
                                     "</TD>", "</TR>",     "<BR>",     "<HR>",
                                     "text",  "two words", "&H41",     "\\065",
                                     "NULL",  " ",         "\xC3\xA9", "<",
                                     ">",     "<TR",       ";comment", "<FONT>"};
  const std::string_view rare[] = {"</TABLE>\nafter\n<TABLE>", "<CAPTION>c</CAPTION>",
                                   "<VERBATIM>\n v\n</VERBATIM>", "<TR>text<TD>x",
                                   "<TR><TD>1<TD>2<TD>3<TD>4<TD>5<TD>6<TD>7<TD>8<TD>9<TD>10"
                                   "<TD>11<TD>12<TD>13<TD>14<TD>15<TD>16<TD>17<TD>18<TD>19"
                                   "<TD>20<TD>21"};
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    std::string input = "head line\n<TABLE>\n";
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      const int kind = static_cast<int>(random() % 40);
      if (kind == 0) {
        input += "<TR><TD>" + std::string(300 + random() % 300, 'L');  // longer than a job reads
      } else if (kind == 1) {
        input += rare[random() % std::size(rare)];
      } else if (kind < 12) {
        input += "<TR><TD>a<TD>b";
      } else {
        const int size = static_cast<int>(random() % 5);
        for (int p = 0; p < size; ++p) input += pieces[random() % std::size(pieces)];
      }
      if (l + 1 < lines || random() % 3 != 0) input += random() % 4 == 0 ? "\r\n" : "\n";
    }
    const std::size_t piece = 1 + random() % 48;
    const bool utf8 = random() % 3 == 0;
    const auto [inOrder, onWorkers] = OutcomesInOrderAndOnWorkers(
        input, piece, [utf8](RunContext& ctx) { ctx.settings.utf8 = utf8; });
    ASSERT_EQ(onWorkers, inOrder) << "piece " << piece << ", input:\n" << input;
  }
}

}  // namespace
}  // namespace formatter
