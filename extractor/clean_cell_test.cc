#include "extractor/clean_cell.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/strings.h"
#include "extractor/byte_masks.h"

namespace extractor {
namespace {

using namespace std::literals;

// Blanks on either side, one or several, around text or alone, as common::TrimBlanks.
TEST(TrimCellBlanksTest, TrimsAsTheCommonTrim) {
  for (const std::string_view text : {""sv, " "sv, "  "sv, "   "sv, "a"sv, " a"sv, "a "sv, " a "sv,
                                      "  a"sv, "a  "sv, "  a b  "sv, " \0 "sv, "\t a \t"sv}) {
    const std::string_view trimmed = TrimCellBlanks(text);
    EXPECT_EQ(trimmed, common::TrimBlanks(text)) << "[" << text << "]";
    if (!trimmed.empty()) {
      EXPECT_GE(trimmed.data(), text.data());  // a part of the text, not a copy
      EXPECT_LE(trimmed.data() + trimmed.size(), text.data() + text.size());
    }
  }
}

struct CleanCase {
  const char* name;
  std::string_view raw;
  std::string_view cleaned;
};

// The cleaning done the plain way, one whole-text replacement per step, in order.
std::string ReferenceClean(std::string_view raw) {
  std::string cell(raw.substr(0, raw.find(CELL_CUT_BYTE)));
  for (unsigned code = FIRST_PAIR_CODE; code <= LAST_PAIR_CODE; ++code) {
    const char c = static_cast<char>(code);
    for (;;) {
      const std::size_t first = cell.find(c);
      if (first == std::string::npos) break;
      const std::size_t second = cell.find(c, first + 1);
      if (second == std::string::npos) break;
      const std::string span = cell.substr(first, second - first + 1);
      common::REPLACST(cell, span, code == TAB_PAIR_CODE ? "\\009" : " ");
    }
  }
  common::REPLACST(cell, "\n", "\\013\\010");
  common::REPLACST(cell, "\r", " ");
  common::REPLACST(cell, "\xA9", "-");
  common::REPLACST(cell, "\xDE\x36\x04\x00\x04\x00\x36\xDE"sv, "");
  common::REPLACST(cell, "\x83", "");
  common::REPLACST(cell, "\x90", "");
  common::REPLACST(cell, "\xAA", "-");
  return std::string(common::TrimBlanks(cell));
}

TEST(CleanCellTest, StepsInOrder) {
  const CleanCase cases[] = {
      {"plain text", "Total", "Total"},
      {"code pairs become blanks, then trimmed", "\xC3\x0C\xC3Total\xC4\x0C\xC4", "Total"},
      {"tab pair", "x\xC2\x0C\xC2y", "x\\009y"},
      {"lone code byte stays", "a\xC1z", "a\xC1z"},
      {"cut before the first D4", "kept\xD4gone\xD4more", "kept"},
      {"the cut comes before the pairs", "\xC1x\xD4\xC1", "\xC1x"},
      {"line feed", "Line one\nLine two", "Line one\\013\\010Line two"},
      {"carriage return", "a\rb", "a b"},
      {"CR LF", "a\r\nb", "a \\013\\010b"},
      {"A9 and AA", "x\xA9y\xAAz", "x-y-z"},
      {"8-byte code removed", "x\xDE\x36\x04\x00\x04\x00\x36\xDEy"sv, "xy"},
      {"a code formed by a removal stays",
       "\xDE\x36\x04\x00\xDE\x36\x04\x00\x04\x00\x36\xDE\x04\x00\x36\xDE"sv,
       "\xDE\x36\x04\x00\x04\x00\x36\xDE"sv},
      {"83 and 90 removed", "x\x83y\x90z", "xyz"},
      {"83 removed only after the 8-byte code", "\xDE\x36\x04\x00\x83\x04\x00\x36\xDE"sv,
       "\xDE\x36\x04\x00\x04\x00\x36\xDE"sv},
      {"only blanks are trimmed", " \tx \t ", "\tx \t"},
      {"other bytes pass through", "\x01\xFF\x00\x7F"sv, "\x01\xFF\x00\x7F"sv},
      {"a cell of blanks and codes is empty", " \xC1\xC1 \r ", ""},
      // Cells whose pairs and conversions meet.
      {"bytes inside a span go with it", "a\xC1\n\xA9\xDE\xC1z", "a z"},
      {"conversions on both sides of a span", "\n\xC3x\xC3\r", "\\013\\010"},
      {"the 8-byte code just before a pair", "\xDE\x36\x04\x00\x04\x00\x36\xDE\xC1x\xC1"sv, ""},
      {"a span inside the 8-byte code keeps it apart",
       "\xDE\x36\x04\xC1x\xC1\x00\x04\x00\x36\xDE"sv, "\xDE\x36\x04 \x00\x04\x00\x36\xDE"sv},
      {"a code byte inside another code's span", "\xC1\xC3\xC1\xC3", "\xC3"},
      {"pairs that cross", "\xC1\xC3\xC1x\xC3", "x\xC3"},
      {"a code with two pairs of different texts", "\xC1x\xC1y\xC1z\xC1", "y"},
      {"a code with two equal pairs", "\xC1x\xC1y\xC1x\xC1", "y"},
      {"equal pairs of two codes around words",
       "\xC3\x0C\xC3"
       "a\xC4\x0C\xC4 \xC3\x0C\xC3"
       "b\xC4\x0C\xC4\xC2\x09\xC2"
       "c\xC2\x09\xC2"
       "d",
       "a   b \\009c\\009d"},
      {"equal pairs and a third code byte", "\xC1x\xC1y\xC1x\xC1z\xC1", "y z\xC1"},
      {"more code bytes than a survey keeps",
       "\xC1.\xC1\xC2.\xC2\xC3.\xC3\xC4.\xC4\xC5.\xC5\xC6.\xC6\xC1.\xC1\xC2.\xC2\xC3.\xC3\n",
       "\\009     \\009 \\013\\010"},
      {"a line break escape from a line feed in a long cell",
       std::string_view("0123456789012345678901234567890123456789012345678901234567890123456789\n"),
       "0123456789012345678901234567890123456789012345678901234567890123456789\\013\\010"},
      {"a cut past the first 64 bytes",
       "0123456789012345678901234567890123456789012345678901234567890123456789\xC1\xC1\xD4!",
       "0123456789012345678901234567890123456789012345678901234567890123456789"},
  };
  for (const CleanCase& c : cases) {
    EXPECT_EQ(CleanCell(c.raw), c.cleaned) << c.name;
    EXPECT_EQ(ReferenceClean(c.raw), c.cleaned) << c.name << " (reference)";
  }
}

// Random texts made of pieces that the steps act on: the bytes each step changes, the
// 8-byte code whole and in parts, and plain bytes.
std::string RandomPieces(std::mt19937& random, const std::vector<std::string>& pieces,
                         std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

const std::vector<std::string> kConvertedPieces = {"\n",
                                                   "\r",
                                                   "\xA9",
                                                   "\xAA",
                                                   "\x83",
                                                   "\x90",
                                                   std::string(REMOVED_CODE),
                                                   std::string(REMOVED_CODE.substr(0, 4)),
                                                   std::string(REMOVED_CODE.substr(4)),
                                                   "\xDE",
                                                   " ",
                                                   "x"};

// Random cells against the step-by-step reference: the steps' interactions (a removal
// joining bytes into a code, a span taking converted bytes with it, the cut) come up often.
TEST(CleanCellTest, MatchesTheStepsOnRandomCells) {
  std::vector<std::vector<std::string>> pieceSets = {
      {"\xC1", "\xC2", "\xC3", " ", "a"},
      {"\xC1", "\xC1x", "\xC4", "\xC4\x0C\xC4", "\xD4", "\\", "a"},
      {"\xC1", "\xC2", "\xC3", "\xC4", "\xC5", "\xC6", "\xC3\x0C\xC3", "ab "},
      // Codes in pairs of one text, as documents hold them, and now and then one apart.
      {"\xC3\x0C\xC3", "\xC4\x0C\xC4", "\xC2\x09\xC2", "\xC2\x0C\xC2", "\xC3", "\xA9", "\n", "ab "},
  };
  std::vector<std::string> mixed = kConvertedPieces;
  for (const char* code : {"\xC1", "\xC2", "\xC3\x0C\xC3", "\xC4\x1A\xC4", "\xD4"}) {
    mixed.push_back(code);
  }
  pieceSets.push_back(kConvertedPieces);
  pieceSets.push_back(mixed);
  std::mt19937 random(41);
  for (const std::vector<std::string>& pieces : pieceSets) {
    for (int round = 0; round < 3000; ++round) {
      // Now and then past 64 bytes and past the bytes that a survey keeps.
      const std::string cell = RandomPieces(random, pieces, random() % (round % 10 ? 16 : 80));
      ASSERT_EQ(CleanCell(cell), ReferenceClean(cell)) << "cell: " << cell;
    }
  }
}

// Bit k for cell[from + k] when the byte is marked (00-0D, 80-FF).
std::uint64_t MarkedBits(const std::string& cell, std::size_t from) {
  std::uint64_t bits = 0;
  for (std::size_t k = from; k < cell.size() && k < from + MASK_BLOCK_BYTES; ++k) {
    const unsigned char c = static_cast<unsigned char>(cell[k]);
    if (c < MARKED_BELOW || c >= 0x80) bits |= std::uint64_t{1} << (k - from);
  }
  return bits;
}

// Cells of up to SHORT_CELL_BYTES cleaned from the bits of their marked bytes, against the
// steps: the same text and line break, or (for more of a code than a pair) left to the
// survey, which most cells are not.
TEST(CleanShortCellTest, MatchesTheStepsOrLeavesTheCellToTheSurvey) {
  const std::vector<std::vector<std::string>> pieceSets = {
      {"\xC3\x0C\xC3", "\xC4\x0C\xC4", "\xC2\x09\xC2", "\xA9", "\xAA", "\x83", "\x90", "\r\n",
       std::string(REMOVED_CODE), "\xD4", "ab ", " "},
      {"\xC1", "\xC2", "\xC3", "\xC4\x0C\xC4", "\n", "\xDE", std::string(REMOVED_CODE.substr(2)),
       "\xD4", "\x01", "\xFF", "a", " "},
      {"\xC3\x0C\xC3", "\xC4\x0C\xC4", "\xA9", "\n", std::string(20, 'w'), " "},
  };
  // Cells whose rounds take a code's bytes other than pair by pair: the first span's text
  // again between two pairs (so the second round takes all between), or three of a code.
  const std::vector<std::string> roundCells = {
      "\xC1"
      "a\xC1\xC1"
      "b\xC1"
      "a\xC1"
      "c\xC1",
      "\xC3\x0C\xC3"
      "a\xC3\x0C\xC3\xC3\x0C\xC3",
      "\xC2x\xC2y\xC2",
  };
  for (const std::string& cell : roundCells) {
    const std::string padded = cell + std::string(CLEAN_TEXT_PADDING, 'p');
    CleanBuffers buffers;
    std::string_view text;
    bool lineBreak = false;
    if (CleanShortCell(std::string_view(padded).substr(0, cell.size()), MarkedBits(cell, 0), 0,
                       buffers, text, lineBreak)) {
      EXPECT_EQ(text, ReferenceClean(cell)) << testing::PrintToString(cell);
    }
  }
  std::mt19937 random(43);
  for (std::size_t set = 0; set < pieceSets.size(); ++set) {
    int fromBits = 0;
    for (int round = 0; round < 4000; ++round) {
      std::string cell = RandomPieces(random, pieceSets[set], random() % (round % 2 ? 12 : 30));
      if (cell.size() > SHORT_CELL_BYTES) cell.resize(SHORT_CELL_BYTES);
      const std::uint64_t marked[2] = {MarkedBits(cell, 0), MarkedBits(cell, MASK_BLOCK_BYTES)};
      const std::string padded = cell + std::string(CLEAN_TEXT_PADDING, 'p');
      CleanBuffers buffers;
      std::string_view text;
      bool lineBreak = false;
      if (!CleanShortCell(std::string_view(padded).substr(0, cell.size()), marked[0], marked[1],
                          buffers, text, lineBreak)) {
        continue;
      }
      ++fromBits;
      ASSERT_EQ(text, ReferenceClean(cell)) << "cell: " << testing::PrintToString(cell);
      CellSurvey survey;
      SurveyCell(cell, survey);
      ASSERT_EQ(lineBreak, MakesLineBreak(survey)) << "cell: " << testing::PrintToString(cell);
    }
    EXPECT_GT(fromBits, 1000) << "set " << set;
  }
}

// The conversions of LF, CR, A9, AA, the 8-byte code, 83 and 90, done in one pass, against
// the steps one after the other.
TEST(ConvertCodeBytesTest, MatchesTheSteps) {
  const auto steps = [](std::string text) {
    common::REPLACST(text, "\n", "\\013\\010");
    common::REPLACST(text, "\r", " ");
    common::REPLACST(text, "\xA9", "-");
    common::REPLACST(text, REMOVED_CODE, "");
    common::REPLACST(text, "\x83", "");
    common::REPLACST(text, "\x90", "");
    common::REPLACST(text, "\xAA", "-");
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    std::string converted;
  };
  const std::string code(REMOVED_CODE);
  const Case cases[] = {
      {"the code", code, ""},
      {"two codes sharing a byte", code + code.substr(1), code.substr(1)},
      {"a code made by removing 83", code.substr(0, 3) + "\x83" + code.substr(3), code},
      {"the code among conversions", "\n" + code + "\r\xA9\xAA\x83\x90", "\\013\\010 --"},
      {"empty", "", ""},
  };
  std::string out = "old contents";
  for (const Case& c : cases) {
    ConvertCodeBytes(c.text, out);
    EXPECT_EQ(out, c.converted) << c.name;
    EXPECT_EQ(steps(c.text), c.converted) << c.name << " (steps)";
  }
  std::mt19937 random(5);
  for (int round = 0; round < 5000; ++round) {
    const std::string text = RandomPieces(random, kConvertedPieces, random() % 24);
    ConvertCodeBytes(text, out);
    ASSERT_EQ(out, steps(text)) << "text: " << text;
  }
}

TEST(SurveyCellTest, FindsTheCutAndTheLineFeeds) {
  struct Case {
    const char* name;
    std::string_view cell;
    std::size_t cut;
    bool lineBreak;
  };
  const std::string longCell = std::string(100, 'x') + "\n" + std::string(30, 'y') + "\xD4\n";
  const Case cases[] = {
      {"plain", "plain text", std::string_view::npos, false},
      {"line feed", "a\nb", std::string_view::npos, true},
      {"line feed after the cut", "a\xD4\n", 1, false},
      {"second cut byte", "\xD4x\xD4", 0, false},
      {"past the first block", longCell, 131, true},
  };
  for (const Case& c : cases) {
    CellSurvey survey;
    SurveyCell(c.cell, survey);
    EXPECT_EQ(survey.cut, c.cut) << c.name;
    EXPECT_EQ(MakesLineBreak(survey), c.lineBreak) << c.name;
  }
}

// The survey made piece by piece from bit masks, as the scan makes it, cleans as the whole
// survey does.
TEST(SurveyMarkedTest, PiecesGiveTheWholeSurvey) {
  const std::string cell =
      "\xC3\x0C\xC3 word \n\xA9 and \xC2\x09\xC2\xDE\x36\x04\x00\x04\x00\x36\xDE"s
      " more\xAA\xD4 gone \xC1";
  // Bit k for cell[k] when the byte is marked (00-0D, 80-FF).
  const auto marked = [&](std::size_t from, std::size_t to) {
    std::uint64_t bits = 0;
    for (std::size_t k = from; k < to; ++k) {
      const unsigned char c = static_cast<unsigned char>(cell[k]);
      if (c < 0x0E || c >= 0x80) bits |= std::uint64_t{1} << (k - from);
    }
    return bits;
  };
  for (std::size_t piece : {1u, 3u, 8u, 64u}) {
    CellSurvey survey;
    StartSurvey(survey);
    for (std::size_t at = 0; at < cell.size(); at += piece) {
      const std::size_t to = std::min(cell.size(), at + piece);
      if (!SurveyMarked(cell.data() + at, marked(at, to), at, survey)) break;
    }
    std::string padded = cell + std::string(CLEAN_TEXT_PADDING, '\0');
    CleanBuffers buffers;
    EXPECT_EQ(CleanSurveyedCell(std::string_view(padded).substr(0, cell.size()), survey, buffers),
              ReferenceClean(cell))
        << "pieces of " << piece;
    EXPECT_TRUE(MakesLineBreak(survey));
  }
}

}  // namespace
}  // namespace extractor
