/*
 * Checks the planned cleaning of a cell against CleanCell, whose result serves as the expected
 * text. A helper plans a cell, sizes the output from that plan, has the text written there, and
 * returns false when planning refuses. One test pins which hand-picked cells are taken; the other
 * draws random cells and compares those that are. Both skip where block cleaning is absent, since
 * planning must not be called there.
 */
#include "extractor/cell_plan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "extractor/block_clean.h"
#include "extractor/clean_cell.h"

namespace extractor {
namespace {

using namespace std::literals;

// The planned cleaning of `cell`, read from a buffer whose bytes after it are all bytes of
// some kind, so that none of them may count; false when it is left to the plain cleaning.
bool CleanPlanned(const std::string& cell, std::string& text, bool& lineBreak) {
  // 72 bytes follow the cell, enough for the 64 that must be readable; they include a cut, a line
  // feed and code bytes, so counting them could change the result.
  const std::string padded = cell + "\xD4\n\xC1\xC1\xDE\x83 x" + std::string(64, '\xC2');
  CellPlan plan;
  // The view is narrowed, not the string: padded.substr would copy the cell and lose the bytes
  // after it.
  if (!PlanCellCleaning(std::string_view(padded).substr(0, cell.size()), plan)) return false;
  std::string out(plan.size + 64, '?');
  WritePlannedCell(std::string_view(padded).substr(0, cell.size()), plan, out.data());
  text = out.substr(0, plan.size);
  lineBreak = plan.lineBreak;
  return true;
}

struct PlanCase {
  const char* name;
  std::string raw;
  bool taken;
};

// The cells planned here and those left to the plain cleaning.
TEST(PlanCellCleaningTest, TakesPairsOfOneTextAndEscapes) {
  if (!HasBlockCleaning()) GTEST_SKIP() << "no AVX-512 byte compression";
  const std::string bold = "\xC3\x0C\xC3";
  const std::string unbold = "\xC4\x0C\xC4";
  const std::string tab = "\xC2\x09\xC2";
  const std::string removed(REMOVED_CODE);
  // Literals are split where a hex escape precedes a letter such as a or b, which the escape would
  // otherwise take in as a digit.
  const PlanCase cases[] = {
      {"empty", "", true},
      {"blanks only", "    ", true},
      {"plain, trimmed", "  a b  ", true},
      {"conversions", " \r\xA9x\xAA\x83y\x90 ", true},
      {"two bold words", bold + "a" + unbold + " " + bold + "b" + unbold, true},
      {"a tab pair", "a" + tab + "b", true},
      {"tab pairs at both ends", tab + "a" + tab, true},
      {"a line feed", "a\nb", true},
      {"line feeds only", "\n\n", true},
      {"a line feed inside a span", "a\xC3\n\xC3", true},
      {"a lone code stays", "a\xC1 b", true},
      {"the removed code", "a" + removed + "b", true},
      {"two removed codes sharing a DE", removed + removed.substr(1), true},
      {"the removed code cut", "a" + removed.substr(0, 5) + "\xD4" + removed.substr(5), true},
      {"a cut at the start", "\xD4\xC1\xC1", true},
      {"a long cell", std::string(300, 'w') + bold + "x\n" + unbold + tab + std::string(200, ' '),
       true},
      {"1024 bytes", std::string(1020, 'a') + "\xA9\r\n\x83", true},
      {"1025 bytes", std::string(1025, 'a'), false},
      {"three of a code", "\xC1"s + "a\xC1" + "b\xC1", false},
      {"pairs of a code of other texts", bold + "a\xC3\x0D\xC3", false},
      {"a code byte inside a span", "\xC3"s + "a\xC4" + "b\xC3", false},
      {"65 code bytes", std::string(65, '\xC1'), false},
  };
  for (const PlanCase& c : cases) {
    std::string text;
    bool lineBreak = false;
    const bool taken = CleanPlanned(c.raw, text, lineBreak);
    EXPECT_EQ(taken, c.taken) << c.name;
    if (taken) {
      EXPECT_EQ(text, CleanCell(c.raw)) << c.name;
      // A line feed inside a replaced span leaves no escape, so the flag must follow the text, not
      // the raw bytes.
      EXPECT_EQ(lineBreak, text.find(LINE_BREAK_ESCAPE) != std::string::npos) << c.name;
    }
  }
}

// Random cells of up to the longest taken, of the pieces the cleaning acts on, against the
// plain cleaning.
TEST(PlanCellCleaningTest, MatchesThePlainCleaningOnRandomCells) {
  if (!HasBlockCleaning()) GTEST_SKIP() << "no AVX-512 byte compression";
  const std::vector<std::vector<std::string>> pieceSets = {
      {"\xC3\x0C\xC3", "\xC4\x0C\xC4", "\xC5\x1A\xC5", "\xC2\x09\xC2", "\xA9", "\xAA", "\x83",
       "\x90", "\r", "\n", "\xD4", "\x01", "\xFF", " ", "ab", "  ", std::string(REMOVED_CODE)},
      {"\xC1", "\xC2", "\xC3", "\xC4", "\xC5", "\xC6", "\xC2\x09\xC2", "\n", "\xDE", "\xD4", "a",
       " "},
  };
  std::mt19937 random(71);
  for (const std::vector<std::string>& pieces : pieceSets) {
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
      std::string cell;
      // Of every eight rounds, one draws up to 399 pieces, three up to 59 and four up to 7.
      const std::size_t count = random() % (round % 8 == 0 ? 400 : round % 2 == 0 ? 60 : 8);
      for (std::size_t i = 0; i < count; ++i) cell += pieces[random() % pieces.size()];
      // Longer cells would be refused; this cut may split a span, leaving its opener unpaired.
      if (cell.size() > PLANNED_CELL_BYTES) cell.resize(PLANNED_CELL_BYTES);
      std::string text;
      bool lineBreak = false;
      if (!CleanPlanned(cell, text, lineBreak)) continue;
      ++taken;
      ASSERT_EQ(text, CleanCell(cell)) << testing::PrintToString(cell);
      ASSERT_EQ(lineBreak, text.find(LINE_BREAK_ESCAPE) != std::string::npos)
          << testing::PrintToString(cell);
    }
    // Refused cells are skipped above, so this keeps the comparison from passing on too few: over
    // a quarter of each set's 20000 must be taken.
    EXPECT_GT(taken, 5000);
  }
}

}  // namespace
}  // namespace extractor
