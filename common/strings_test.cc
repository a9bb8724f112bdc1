/*
 * Pins down the text helpers in two ways: tables of hand-worked cases for replacement, reverse
 * search, trimming and numbers, and exhaustive or random comparison with the standard library's
 * searches for the helpers that read words or blocks. Lengths are chosen to reach both sides of
 * each switch of algorithm, such as the 16-byte limit above which searches use a prefix table. Two
 * tests also bound the running time, so a return to quadratic work fails. The tests share no state
 * and can run in any order.
 */
#include "common/strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

namespace common {
namespace {

using namespace std::string_literals;

// When nothing is replaced, `expected` repeats `text`: REPLACST must then leave its argument as it
// was.
struct ReplaceCase {
  std::string text, search, replacement;
  std::string expected;
  bool replaced;
  bool emptySearch;
};

TEST(ReplacstTest, ReplacesLeftToRightResumingAfterEachReplacement) {
  // Removing "ab" from "aabb" leaves "ab", which is not searched again, and "aaa" with "aa" to "b"
  // gives "ba" because matches are taken from the left. Equal search and replacement report false
  // even though the text occurs. The s suffix keeps the zero bytes, at which a plain literal would
  // end.
  const ReplaceCase cases[] = {
      {"abcabc", "b", "bb", "abbcabbc", true, false},
      {"a<br>b<br>c", "<br>", "\r\n", "a\r\nb\r\nc", true, false},
      {"abc", "", "x", "abc", false, true},
      {"", "", "", "", false, true},
      {"abab", "ab", "ab", "abab", false, false},
      {"abc", "x", "y", "abc", false, false},
      {"aabb", "ab", "", "ab", true, false},
      {"xaxbx", "x", "", "ab", true, false},
      {"a<BR>b<br>", "<BR>", "|", "a|b<br>", true, false},
      {"a<br>", "<BR>", "|", "a<br>", false, false},
      {"aaaa", "aa", "a", "aa", true, false},
      {"aaa", "aa", "b", "ba", true, false},
      {"ab", "abc", "x", "ab", false, false},
      {"\r\n\r\n", "\r\n", "\x01", "\x01\x01", true, false},
      {"a\0b\0"s, "\0"s, "-", "a-b-", true, false},
      {"abc", "abc", "", "", true, false},
      {"__x__", "__", "", "x", true, false},
  };
  for (const ReplaceCase& c : cases) {
    // REPLACST edits its argument in place, so it gets a copy and the case keeps its text for the
    // failure message.
    std::string text = c.text;
    ReplaceResult r = REPLACST(text, c.search, c.replacement);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.search;
    EXPECT_EQ(r.replaced, c.replaced) << c.text << " / " << c.search;
    EXPECT_EQ(r.emptySearch, c.emptySearch) << c.text << " / " << c.search;
  }
}

TEST(ReplacstTest, LongSearchTextsUseTheSameRules) {
  const std::string search(40, 'a');
  // Forty bytes exceed the short-search limit, so the prefix table is used. The run of 100 holds
  // two matches and leaves 20 bytes; the "b" breaks the run, and the last 40 bytes are the third
  // match.
  std::string text = std::string(100, 'a') + "b" + search;
  REPLACST(text, search, "X");
  EXPECT_EQ(text, "XX" + std::string(20, 'a') + "bX");
  // The match of 41 bytes starts at position 1, after the "x". The 39 bytes behind it are one
  // short of `search` and must be copied unchanged.
  std::string odd = "x" + search + "b" + search.substr(1);
  EXPECT_TRUE(REPLACST(odd, search + "b", "y").replaced);
  EXPECT_EQ(odd, "xy" + search.substr(1));
}

TEST(ReplacstTest, MillionOccurrencesInLinearTime) {
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += "a<br>";
  auto start = std::chrono::steady_clock::now();
  ReplaceResult r = REPLACST(text, "<br>", "\r\n");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.replaced);
  // Each five-byte "a<br>" shrinks to three bytes, so a million give 3,000,000. This one is an
  // ASSERT because the substr calls below would throw on a text that is too short.
  ASSERT_EQ(text.size(), 3000000u);
  EXPECT_EQ(text.substr(0, 6), "a\r\na\r\n");
  EXPECT_EQ(text.substr(text.size() - 3), "a\r\n");
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(ReplacstTest, PathologicalLongSearchStaysLinear) {
  // Every position nearly matches: a quadratic search would take minutes.
  std::string text(2000000, 'a');
  // Comparing afresh at each position would cost about 2,000,000 times 5,000 steps. With the
  // prefix table a mismatch after 5,000 bytes falls back to 4,999 and goes on with the same text
  // byte. The time limit below covers the forward and the reverse search together.
  const std::string search = std::string(5000, 'a') + "b";
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(REPLACST(text, search, "x").replaced);
  EXPECT_EQ(RINSTR(text, search), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

struct RinstrCase {
  std::string text, search;
  std::size_t expected;
};

TEST(RinstrTest, FindsWhereTheLastOccurrenceBegins) {
  // Positions are 1-based, with 0 for no match. An empty text is tested before an empty search,
  // hence 0 for two empty strings but 4 for "abc" with "". The searches of 20 bytes run on
  // reversed copies: in the 61-byte text the reversed match is at 0, which gives 61 - 20 - 0 + 1 =
  // 42.
  const RinstrCase cases[] = {
      {"C:\\TOOLS\\PROG.EXE", "\\", 9},
      {"abcabc", "bc", 5},
      {"aaaa", "aa", 3},
      {"abc", "x", 0},
      {"abc", "", 4},
      {"", "", 0},
      {"", "a", 0},
      {"ab", "abc", 0},
      {"abc", "abc", 1},
      {"a b c", " ", 4},
      {"aBc", "b", 0},
      {"x\0y\0"s, "\0"s, 4},
      {std::string(30, 'a') + "b" + std::string(30, 'a'), std::string(20, 'a'), 42},
      {std::string(30, 'a'), std::string(20, 'a'), 11},
      {std::string(19, 'a'), std::string(20, 'a'), 0},
  };
  for (const RinstrCase& c : cases) {
    EXPECT_EQ(RINSTR(c.text, c.search), c.expected) << c.text << " / " << c.search;
  }
}

TEST(FindTextTest, ShortAndLongSearchesAgree) {
  const std::string longSearch = std::string(17, 'a') + "b";
  // The two "b" stand at 20 and 38, so the 18-byte search fits at 3 and at 21. Starting at 4
  // leaves only 16 "a" before the first "b", one too few, and the second match is found.
  const std::string text = std::string(20, 'a') + "b" + longSearch;
  EXPECT_EQ(FindText(text, longSearch), 3u);
  EXPECT_EQ(FindText(text, longSearch, 4), 21u);
  EXPECT_EQ(FindText(text, longSearch, 22), std::string_view::npos);
  EXPECT_EQ(FindText(text, "ab", 0), 19u);
  EXPECT_EQ(FindText(text, "zz", 0), std::string_view::npos);
}

// SpanWithout and its portable form against the library's search, with the matching bytes
// at every place of texts of every length up to a few blocks (the block, word and byte
// paths and their seams).
TEST(SpanWithoutTest, AgreesWithFindFirstOfAtEveryPlaceAndLength) {
  for (auto span : {SpanWithout, SpanWithoutPortable}) {
    struct Stops {
      char a, b, c;
    };
    // The second and third sets hold control bytes, zero and bytes with the high bit set, where
    // word arithmetic could carry or signs could matter. The last set passes one byte three times,
    // which callers may do.
    const Stops stopSets[] = {
        {'&', '\\', '<'}, {'\t', '\r', '\n'}, {'\0', '\xFF', '\x80'}, {'x', 'x', 'x'}};
    for (const Stops& stops : stopSets) {
      const std::string set{stops.a, stops.b, stops.c};
      // A filler byte that is none of the stops, then texts with no stop, one stop at each
      // place, and two stops (the later one must not hide the earlier).
      const char filler = set.find('y') == std::string::npos ? 'y' : 'z';
      for (std::size_t size = 0; size <= 70; ++size) {
        const std::string plain(size, filler);
        EXPECT_EQ(span(plain, stops.a, stops.b, stops.c), size);
        for (std::size_t at = 0; at < size; ++at) {
          for (char stop : set) {
            std::string text = plain;
            text[at] = stop;
            EXPECT_EQ(span(text, stops.a, stops.b, stops.c), at) << "size " << size << " at " << at;
            // When `at` is already the last place this only swaps one stop for another, so the
            // answer is still `at`.
            text[size - 1] = stops.c;
            EXPECT_EQ(span(text, stops.a, stops.b, stops.c), text.find_first_of(set))
                << "size " << size << " at " << at;
          }
        }
      }
    }
    // A view into a larger text: the bytes around it are not looked at.
    const std::string around = "<<<<abcdefghijklmnopqrstuvwxyz<<<<";
    EXPECT_EQ(span(std::string_view(around).substr(4, 26), '&', '\\', '<'), 26u);
    EXPECT_EQ(span(std::string_view(around).substr(4, 5), '&', '\\', '<'), 5u);
  }
}

// LastBlankBefore against rfind: blanks at every place of texts up to a few blocks long,
// searched before every end (the block path, its partial first block and the short path).
TEST(LastBlankBeforeTest, AgreesWithRfindAtEveryPlaceAndEnd) {
  for (std::size_t size = 0; size <= 50; ++size) {
    // With `at` equal to `size` no moving blank is written, so texts of up to three bytes also
    // cover the case of no blank at all.
    for (std::size_t at = 0; at <= size; ++at) {
      std::string text(size, 'x');
      if (at < size) text[at] = ' ';
      // A second, fixed blank makes the search choose: with size 30 and `at` 20, an end of 25 must
      // give 20, but an end of 15 must give 10.
      if (size > 3) text[size / 3] = ' ';
      for (std::size_t end = 0; end <= size; ++end) {
        EXPECT_EQ(LastBlankBefore(text, end), std::string_view(text).substr(0, end).rfind(' '))
            << "size " << size << " at " << at << " end " << end;
      }
    }
  }
}

// PairFinder against the library's search: random texts of every length up to a few
// windows, searched forward from random places for either byte, in any order of the two.
TEST(PairFinderTest, AgreesWithFindForSearchesMovingForward) {
  // The fixed seed makes each run use the same texts, so a reported round can be repeated.
  std::mt19937 random(7);
  // The length is given because the zero byte in the middle would otherwise end the string after
  // four characters.
  const std::string alphabet = std::string("<>a \0\x80\xFF", 7);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = random() % 200;
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
    // A view into a larger text: the bytes after it must not be found.
    const std::string around = text + "<><>";
    const std::string_view view = std::string_view(around).substr(0, size);
    PairFinder finder(view, '<', '>');
    // The step can be 0, which asks again at the same place, and `from` may equal `size`, where
    // the finder returns the size and find returns npos.
    for (std::size_t from = random() % 8; from <= size; from += random() % 40) {
      const bool second = random() % 2 == 1;
      const std::size_t want = view.find(second ? '>' : '<', from);
      const std::size_t got = second ? finder.NextB(from) : finder.NextA(from);
      ASSERT_EQ(got, want == std::string_view::npos ? size : want)
          << "size " << size << " from " << from << " round " << round;
    }
  }
}

TEST(UpperCaseTest, MapsAsciiLettersAndTheCodePageLetters) {
  const std::pair<unsigned char, unsigned char> pairs[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
      {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
      {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
      {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
      {0xE7, 0xE8}, {0xEC, 0xED}};
  unsigned char expected[256];
  // Starting from the identity means that a byte outside a-z and the pairs must come back
  // unchanged.
  for (int i = 0; i < 256; ++i) expected[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) expected[c] = static_cast<unsigned char>(c - 32);
  for (const auto& [lower, upper] : pairs) expected[lower] = upper;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string upper = UpperCase(all);
  ASSERT_EQ(upper.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    // Plain char may be signed, so without the cast 9Ah could compare as -102 against 154.
    EXPECT_EQ(static_cast<unsigned char>(upper[i]), expected[i]) << "byte " << i;
  }
}

TEST(UpperCaseTest, UpperAsciiChangesOnlyAToZ) {
  // The backtick and "{" are the neighbours of "a" and "z", so they catch a range that is one too
  // wide. UpperCase would change 81h and A4h; UpperAscii must not.
  EXPECT_EQ(UpperAscii("abz AZ \x81\xa4{}`"), "ABZ AZ \x81\xa4{}`");
  EXPECT_EQ(UpperCase("/cont=a b\x81"), "/CONT=A B\x9a");
}

TEST(TrimTest, RemovesBlanksOnly) {
  EXPECT_EQ(TrimLeading("  a b  "), "a b  ");
  EXPECT_EQ(TrimTrailing("  a b  "), "  a b");
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  // The tabs are not blanks, and they shield the blanks inside them from both trims.
  EXPECT_EQ(TrimBlanks("\t a \t"), "\t a \t");
  EXPECT_EQ(TrimBlanks("    "), "");
  EXPECT_EQ(TrimBlanks(""), "");
}

struct NumberCase {
  std::string text;
  long long expected;
};

TEST(NumberValueTest, FollowsTheNumberRule) {
  // Halves go to the even neighbour: 80.5 gives 80 but 81.5 gives 82. In "1.E2" the point has no
  // digit after it, so reading stops there and the exponent is not reached. An exponent without
  // digits, as in "1E-", is ignored.
  const NumberCase cases[] = {
      {" 60", 60},      {".6", 1},          {"1E", 1},          {"1E2", 100},  {"80.5", 80},
      {"81.5", 82},     {"22.5", 22},       {"17.5", 18},       {"ABC", 0},    {"", 0},
      {"7X", 7},        {"-2.5", -2},       {"-3.5", -4},       {"+3", 3},     {"1e+2", 100},
      {"1e-1", 0},      {"1E-", 1},         {"1E+", 1},         {"2.5E1", 25}, {"\t5", 0},
      {"- 5", 0},       {"+", 0},           {".", 0},           {"5.", 5},     {"1.E2", 1},
      {"  -.5", 0},     {"12,5", 12},       {"1E0000002", 100}, {"007", 7},    {"3e1x", 30},
      {"40000", 40000}, {"-70000", -70000}, {"0.49999", 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(NumberValue(c.text), c.expected) << "'" << c.text << "'";
  }
}

TEST(NumberValueTest, HugeValuesSaturate) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  constexpr long long kMin = std::numeric_limits<long long>::min();
  EXPECT_EQ(NumberValue("1E400"), kMax);
  // The eleven exponent digits are cut to 999999, which strtod still reads as infinity, and that
  // saturates.
  EXPECT_EQ(NumberValue("1E99999999999"), kMax);
  EXPECT_EQ(NumberValue("-1E99999999999"), kMin);
  EXPECT_EQ(NumberValue("1E-99999999999"), 0);
  EXPECT_EQ(NumberValue(std::string(500, '9')), kMax);
  // Below the 9.2e18 limit the value is converted, not saturated.
  EXPECT_EQ(NumberValue("9E18"), 9000000000000000000LL);
}

TEST(ReadNumberTest, KeepsTheFraction) {
  EXPECT_DOUBLE_EQ(ReadNumber(" 2.75x"), 2.75);
  EXPECT_DOUBLE_EQ(ReadNumber("-.25"), -0.25);
  EXPECT_DOUBLE_EQ(ReadNumber("x1"), 0.0);
}

TEST(TextWidthTest, IsTheByteCount) {
  EXPECT_EQ(TextWidth(""), 0u);
  // The s suffix makes the zero byte part of the text, so it counts too.
  EXPECT_EQ(TextWidth("\xc9\xcd\0"s), 3u);
}

}  // namespace
}  // namespace common
