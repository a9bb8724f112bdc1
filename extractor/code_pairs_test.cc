#include "extractor/code_pairs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/strings.h"

namespace extractor {
namespace {

// The rounds exactly as described: find the first code byte and the next one, replace every
// occurrence of that span with REPLACST, start again from the beginning.
void ReferenceSpans(std::string& cell, char code, std::string_view replacement) {
  for (;;) {
    std::size_t first = cell.find(code);
    if (first == std::string::npos) return;
    std::size_t second = cell.find(code, first + 1);
    if (second == std::string::npos) return;
    const std::string span = cell.substr(first, second - first + 1);
    common::REPLACST(cell, span, replacement);
  }
}

std::string ReferencePairs(std::string cell) {
  for (unsigned code = FIRST_PAIR_CODE; code <= LAST_PAIR_CODE; ++code) {
    ReferenceSpans(cell, static_cast<char>(code), code == TAB_PAIR_CODE ? "\\009" : " ");
  }
  return cell;
}

std::string Pairs(std::string cell) {
  ReplaceCodePairs(cell);
  return cell;
}

// ReplaceCodePairs through the indexed replacement, with a chosen hash base.
std::string PairsWithBase(std::string cell, std::uint64_t base) {
  for (unsigned code = FIRST_PAIR_CODE; code <= LAST_PAIR_CODE; ++code) {
    ReplaceCodeSpansIndexed(cell, static_cast<char>(code), code == TAB_PAIR_CODE ? "\\009" : " ",
                            base);
  }
  return cell;
}

// Bases 1 and 0 make many different spans share a key, so that only the byte-by-byte
// confirmation keeps them apart.
constexpr std::uint64_t kBases[] = {SPAN_HASH_BASE, 1, 0};

// Test texts write the code bytes C1-C6 as "#1" to "#6".
std::string Codes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '6') {
      out += static_cast<char>(0xC0 + (text[i + 1] - '0'));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct PairCase {
  const char* name;
  std::string_view raw;
  std::string_view cleaned;
};

TEST(ReplaceCodePairsTest, Examples) {
  using namespace std::literals;
  const PairCase cases[] = {
      {"no code byte", "plain text", "plain text"},
      {"one pair", "a#1x#1z", "a z"},
      {"lone code byte stays", "a#1z", "a#1z"},
      {"tab pair", "a#2#2z", "a\\009z"},
      {"tab pair with text inside", "#21.5#2", "\\009"},
      {"repeated span, not one pairing", "#1a#1b#1c#1a#1", " b#1c "},
      {"adjacent equal spans share a code byte", "#1x#1x#1x#1", " x "},
      {"three in a row", "#1#1#1", " #1"},
      {"inner codes of a later byte vanish with the span", "#1#3q#1#3", " #3"},
      {"earlier byte first", "#3#1#3#1", "#3 "},
      {"one round takes every equal span", "#1a#1b#1a#1b#1", " b b#1"},
      {"a merged gap is the next round's span", "#1a#1xx#1zzzz#1a#1yyyy#1q#1zzzz yyyy#1", " xx q "},
      {"a plain span equals a later merged one", "#1a#1Y#1x y#1S#1x#1a#1y#1", " Y S "},
      {"all six codes", "#1.#1#2.#2#3.#3#4.#4#5.#5#6.#6", " \\009    "},
      {"NUL bytes are data", "#1\0#1a\0"sv, " a\0"sv},
      {"tab spans grow the cell", "#2#2x#2#2y#2#2", "\\009x\\009y\\009"},
      {"16 code bytes, replaced in place", "#1a#1b#1a#1b#1a#1b#1a#1b#1a#1b#1a#1b#1a#1b#1a#1",
       " b b b b b b b "},
      {"17 code bytes, indexed", "#1a#1b#1a#1b#1a#1b#1a#1b#1a#1b#1a#1b#1a#1b#1a#1b#1",
       " b b b b b b b b#1"},
  };
  for (const PairCase& c : cases) {
    const std::string raw = Codes(c.raw);
    EXPECT_EQ(Pairs(raw), Codes(c.cleaned)) << c.name;
    EXPECT_EQ(PairsWithBase(raw, SPAN_HASH_BASE), Codes(c.cleaned)) << c.name << " (indexed)";
    EXPECT_EQ(ReferencePairs(raw), Codes(c.cleaned)) << c.name << " (reference)";
  }
}

TEST(ReplaceCodePairsTest, OnlyTheCodesNamedPresent) {
  std::string cell = Codes("#1x#1#3y#3");
  ReplaceCodePairs(cell, 1u << (0xC3 - FIRST_PAIR_CODE));
  EXPECT_EQ(cell, Codes("#1x#1 "));
  ReplaceCodePairs(cell, ALL_PAIR_CODES);
  EXPECT_EQ(cell, "  ");
}

// Random cells over a small alphabet, so that spans repeat, nest and touch often.
TEST(ReplaceCodePairsTest, MatchesTheRoundsOnRandomCells) {
  std::mt19937 random(20240611);
  const std::string alphabets[] = {Codes("#1#1#1ab"), Codes("#1#2#3a "), Codes("#1#2#3#4#5#6ab \\"),
                                   Codes("#1#1#1#1#1#1#1a")};
  for (const std::string& alphabet : alphabets) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 2500; ++round) {
      std::size_t size = static_cast<std::size_t>(random() % 48);
      std::string cell;
      for (std::size_t i = 0; i < size; ++i) cell += alphabet[pick(random)];
      const std::string expected = ReferencePairs(cell);
      ASSERT_EQ(Pairs(cell), expected) << "cell: " << cell;
      for (std::uint64_t base : kBases) {
        ASSERT_EQ(PairsWithBase(cell, base), expected) << "base " << base << ", cell: " << cell;
      }
    }
  }
}

// Cells built from a few repeated blocks, so that long equal spans recur far apart and
// merged spans become equal to later ones.
TEST(ReplaceCodePairsTest, MatchesTheRoundsOnCellsOfRepeatedBlocks) {
  std::mt19937 random(7);
  const std::string blocks[] = {Codes("#1"), Codes("#1x"), Codes("x#1"), Codes("#1 #1"),
                                Codes("y"),  Codes("#2"),  Codes(" ")};
  for (int round = 0; round < 4000; ++round) {
    std::string cell;
    std::size_t count = static_cast<std::size_t>(random() % 30);
    for (std::size_t i = 0; i < count; ++i) cell += blocks[random() % std::size(blocks)];
    const std::string expected = ReferencePairs(cell);
    ASSERT_EQ(Pairs(cell), expected) << "cell: " << cell;
    for (std::uint64_t base : kBases) {
      ASSERT_EQ(PairsWithBase(cell, base), expected) << "base " << base << ", cell: " << cell;
    }
  }
}

// A 10 MB cell with 100,000 distinct spans, each present twice, far apart; rescanning the
// cell for every span would take hours.
TEST(ReplaceCodePairsTest, LargeCellWithManyDistinctSpans) {
  constexpr int kSpans = 100000;
  const std::string filler(48, 'f');
  std::string half;
  for (int i = 0; i < kSpans; ++i) half += Codes("#1" + std::to_string(i) + filler + "#1-");
  std::string cell = half + half;
  ASSERT_GT(cell.size(), 10'000'000u);
  ReplaceCodePairs(cell);
  // Round i replaces both copies of span i; only the separators and the blanks remain.
  std::string expected;
  for (int i = 0; i < 2 * kSpans; ++i) expected += " -";
  EXPECT_EQ(cell, expected);
}

}  // namespace
}  // namespace extractor
