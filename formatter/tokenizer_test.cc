/*
 * Pins down the option tokenizer, including its odd corners, which option lines may rely on. A
 * table of cases runs through `SplitArguments` with a blank as separator and the default 20
 * positions; each case states both the arguments and the unsplit remainder. Separate tests cover
 * another separator with a smaller limit, and the variant without a limit.
 */
#include "formatter/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formatter {
namespace {

// Both bounds are included. The blank after the last word matters: cases append text such as `'p
// q' r` directly, and its quote must start a new argument.
std::string Words(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "W" + std::to_string(i) + " ";
  return text;
}

std::vector<std::string> WordList(int from, int to) {
  std::vector<std::string> list;
  for (int i = from; i <= to; ++i) list.push_back("W" + std::to_string(i));
  return list;
}

// `name` becomes part of the test's name, so it must be unique and hold only letters and digits.
struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> arguments;  // from position 1; the rest are empty
  std::string remainder;               // position 0
};

class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitArgumentsTest, FillsPositionsInOrder) {
  const SplitCase& c = GetParam();
  // Starts too short and with old content, to show that the call resizes the list and overwrites
  // what was there.
  std::vector<std::string> list(3, "stale");
  SplitArguments(c.text, " ", list);
  ASSERT_EQ(list.size(), LAST_ARGUMENT + 1);
  EXPECT_EQ(list[0], c.remainder);
  std::vector<std::string> expected = c.arguments;
  // Pads to 20 texts, so unused positions are checked to be empty as well.
  expected.resize(LAST_ARGUMENT, "");
  EXPECT_EQ(std::vector<std::string>(list.begin() + 1, list.end()), expected);
}

// In `'A'B C` the one character after the closing quote is dropped as if it were the separator,
// which loses the B. The NUL case passes its length 5, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitArgumentsTest,
    ::testing::Values(
        SplitCase{"BlankRunsAreOneSeparator", "  A   B C  ", {"A", "B", "C"}, ""},
        SplitCase{
            "DoubleQuotesKeepBlanks", "/CONT \"a b\" /PAGE=60", {"/CONT", "a b", "/PAGE=60"}, ""},
        SplitCase{"SingleQuotes", "'x y' z", {"x y", "z"}, ""},
        SplitCase{"UnpairedQuoteStays", "say 'hello", {"say", "'hello"}, ""},
        SplitCase{"Parentheses", "(A B) C", {"(", "A", "B", ")", "C"}, ""},
        SplitCase{"SeveralClosing", "X)) Y", {"X", ")", ")", "Y"}, ""},
        SplitCase{"LoneClosingStays", ") Q", {")", "Q"}, ""},
        SplitCase{"OnlyClosings", ")))", {")", ")", ")"}, ""},
        SplitCase{"OpeningsInARow", "((A", {"(", "(", "A"}, ""},
        SplitCase{"EmptyQuotedArgument", "A \"\" B", {"A", "", "B"}, ""},
        SplitCase{"TwentyTwoWords", Words(1, 22), WordList(1, 20), "W21 W22"},
        SplitCase{"EmptyText", "", {}, ""}, SplitCase{"OnlyBlanks", "     ", {}, ""},
        SplitCase{"TabIsNoSeparator", "A\tB C", {"A\tB", "C"}, ""},
        SplitCase{"CharacterAfterQuoteIsLost", "'A'B C", {"A", "C"}, ""},
        SplitCase{"QuoteInsideIsOrdinary", "A\"B C", {"A\"B", "C"}, ""},
        SplitCase{"ParenthesisInside", "F(1)X F(1)", {"F(1)X", "F(1", ")"}, ""},
        SplitCase{"QuotedNeverSplitsClosing", "'A)' B", {"A)", "B"}, ""},
        SplitCase{"SurplusKeepsItsQuotes", Words(1, 20) + "'p q' r", WordList(1, 20), "'p q' r"},
        SplitCase{"ClosingBeyondLastIsDropped", Words(1, 19) + "Z)) Y",
                  [] {
                    // Z takes position 20, so its two closing parentheses find no room and don't
                    // reach the remainder either.
                    auto list = WordList(1, 19);
                    list.push_back("Z");
                    return list;
                  }(),
                  "Y"},
        SplitCase{"NulIsData", std::string("A\0B C", 5), {std::string("A\0B", 3), "C"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Three positions take a, b and c, leaving d for position 0; the blanks before c go although the
// separator is a comma.
TEST(SplitArgumentsTest, OtherSeparatorsAndLastPositions) {
  std::vector<std::string> list;
  SplitArguments("a,b,  c,d", ",", list, 3);
  EXPECT_EQ(list, (std::vector<std::string>{"d", "a", "b", "c"}));
}

// An empty pair of quotes counts as an argument, while blanks alone give none.
TEST(SplitAllArgumentsTest, HasNoCap) {
  EXPECT_EQ(SplitAllArguments(Words(1, 25), " "), WordList(1, 25));
  EXPECT_EQ(SplitAllArguments(" /CONT \"\" ", " "), (std::vector<std::string>{"/CONT", ""}));
  EXPECT_TRUE(SplitAllArguments("   ", " ").empty());
}

}  // namespace
}  // namespace formatter
