#include "extractor/block_clean.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "extractor/byte_masks.h"
#include "extractor/clean_cell.h"

namespace extractor {
namespace {

using namespace std::literals;

constexpr std::size_t kNone = std::string_view::npos;

// CleanBlockCell of `cell` (at most two blocks), read from a buffer whose bytes after it are
// all bytes of some kind, so that none of them may count.
std::size_t CleanInBlock(const std::string& cell, std::string& text) {
  const std::string padded =
      cell + "\xD4\n\xC1\xC1\xDE\x83 x" + std::string(MASK_BLOCK_BYTES, '\xC3');
  char to[BLOCK_CLEAN_BYTES];
  const std::size_t size = CleanBlockCell(std::string_view(padded).substr(0, cell.size()), to);
  if (size != kNone) text.assign(to, size);
  return size;
}

struct BlockCase {
  const char* name;
  std::string_view raw;
  bool taken;  // cleaned here, not left to the other cleanings
};

// Cells that are cleaned here, and those left to the others, whose cleaning changes more
// than single bytes or whose codes the rounds take otherwise than pair by pair.
TEST(CleanBlockCellTest, TakesTheCellsOfSingleByteChanges) {
  if (!HasBlockCleaning()) GTEST_SKIP() << "no AVX-512 byte compression";
  const BlockCase cases[] = {
      {"plain", "  a b  ", true},
      {"blanks only", "   ", true},
      {"empty", "", true},
      {"conversions", " \r\xA9x\xAA\x83y\x90 ", true},
      {"a pair", "\xC3\x0C\xC3word\xC4\x0C\xC4 more", true},
      {"two pairs and conversions inside a span", "\xC5\r\x83\xC5 a\xC1\xA9\xC1", true},
      {"a lone code stays", "a\xC1 b", true},
      {"a lone tab code stays", "a\xC2 b", true},
      {"codes after the cut", "a\xC3\xD4\xC3\n\xDE", true},
      {"a cut at the start", "\xD4\xC1\xC1", true},
      {"all 64 bytes",
       std::string_view("\xC3\x0C\xC3"
                        "0123456789012345678901234567890123456789"
                        "0123456789012345678\xA9",
                        64),
       true},
      {"a line feed", "a\nb", false},
      {"DE alone stays", "a\xDE", true},
      {"the removed code",
       "a\xDE\x36\x04\x00\x04\x00\x36\xDE\xDE"
       "b"sv,
       true},
      {"the removed code inside a span", "a\xC1\xDE\x36\x04\x00\x04\x00\x36\xDE\xC1"sv, true},
      {"the removed code cut", "a\xDE\x36\x04\x00\x04\x00\x36\xD4\xDE"sv, true},
      {"two removed codes sharing a DE",
       "\xDE\x36\x04\x00\x04\x00\x36\xDE\x36\x04\x00\x04\x00\x36\xDE"sv, false},
      {"a pair across the blocks",
       std::string_view("0123456789012345678901234567890123456789012345678901234567890\xC3\x0C\xC3"
                        "x\xA9y\r",
                        68),
       true},
      {"blanks across the blocks",
       "                                                                    \x83"
       "a\xC5\x1A\xC5 ",
       true},
      {"all 128 bytes",
       std::string_view("\xC3\x0C\xC3"
                        "0123456789012345678901234567890123456789012345678901234567890123456789"
                        "0123456789012345678901234567890123456789012345678901\xC4\x0C\xC4",
                        128),
       true},
      {"a line feed in the second block",
       "0123456789012345678901234567890123456789012345678901234567890123456789\n", false},
      {"a tab pair",
       "a\xC2\x09\xC2"
       "b",
       false},
      {"three of a code",
       "\xC1"
       "a\xC1"
       "b\xC1",
       false},
      {"two pairs of a code",
       "\xC3\x0C\xC3"
       "a\xC3\x0C\xC3",
       false},
      {"a code byte inside a span",
       "\xC3"
       "a\xC4"
       "b\xC3",
       false},
      {"spans across each other",
       "\xC3"
       "a\xC4"
       "b\xC3"
       "c\xC4",
       false},
      {"two lone codes",
       "\xC3"
       "a\xC4",
       false},
      {"three pairs", "\xC1\xC1\xC3\xC3\xC5\xC5", false},
  };
  for (const BlockCase& c : cases) {
    std::string text;
    const std::size_t size = CleanInBlock(std::string(c.raw), text);
    EXPECT_EQ(size != kNone, c.taken) << c.name;
    if (size != kNone) {
      EXPECT_EQ(text, CleanCell(c.raw)) << c.name;
    }
  }
}

// Random cells of up to two blocks, of the pieces the cleaning acts on, against the plain
// cleaning: the same text whenever they are taken here, and most of them are.
TEST(CleanBlockCellTest, MatchesThePlainCleaningOnRandomCells) {
  if (!HasBlockCleaning()) GTEST_SKIP() << "no AVX-512 byte compression";
  const std::vector<std::vector<std::string>> pieceSets = {
      {"\xC3\x0C\xC3", "\xC4\x0C\xC4", "\xC5\x1A\xC5", "\xA9", "\xAA", "\x83", "\x90", "\r", "\xD4",
       "\x01", "\xFF", " ", "ab", "  "},
      {"\xC1", "\xC2", "\xC3", "\xC4", "\xC5", "\xC6", "\xC2\x09\xC2", "\n", "\xDE", "\xD4", "a",
       " "},
  };
  std::mt19937 random(67);
  for (const std::vector<std::string>& pieces : pieceSets) {
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
      std::string cell;
      const std::size_t count = random() % (round % 4 == 0 ? 70 : 8);
      for (std::size_t i = 0; i < count; ++i) cell += pieces[random() % pieces.size()];
      if (cell.size() > BLOCK_CLEAN_BYTES) cell.resize(BLOCK_CLEAN_BYTES);
      std::string text;
      if (CleanInBlock(cell, text) == kNone) continue;
      ++taken;
      ASSERT_EQ(text, CleanCell(cell)) << testing::PrintToString(cell);
    }
    EXPECT_GT(taken, 5000);
  }
}

// Trimmed lines of up to a block, against the plain trimming; the bytes after the cell are
// blanks, which must not count.
TEST(WriteTrimmedLineTest, TrimsAsThePlainTrimming) {
  if (!HasBlockCleaning()) GTEST_SKIP() << "no AVX-512 byte compression";
  const std::string cells[] = {"",
                               " ",
                               std::string(64, ' '),
                               "a",
                               "  a b  ",
                               " x",
                               "x ",
                               std::string(64, 'w'),
                               " " + std::string(62, 'w') + " ",
                               std::string(63, ' ') + "z"};
  for (const std::string& cell : cells) {
    const std::string padded = cell + std::string(2 * MASK_BLOCK_BYTES, ' ');
    char to[MASK_BLOCK_BYTES + 2];
    std::size_t first = 99;
    const std::size_t size =
        WriteTrimmedLine(std::string_view(padded).substr(0, cell.size()), to, first);
    const std::string_view trimmed = TrimCellBlanks(cell);
    EXPECT_EQ(std::string(to, size + 2), std::string(trimmed) + "\r\n") << '"' << cell << '"';
    if (!trimmed.empty()) {
      EXPECT_EQ(padded.substr(first, size), trimmed) << '"' << cell << '"';
    }
  }
}

}  // namespace
}  // namespace extractor
