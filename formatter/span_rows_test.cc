/*
 * Checks how border lines join, in two ways. The first test rebuilds the junctions of a table
 * without spans from `BORDER_STRINGS` itself, so the strings and `JunctionChar` cannot drift apart
 * unnoticed. The second feeds hand-written cases with lines missing on some sides, which those
 * strings cannot supply.
 */
#include "formatter/span_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formatter/rows.h"

namespace formatter {
namespace {

// Without spans every junction has all its lines, so each style's junctions must be the
// characters that today's border lines use.
TEST(JunctionCharTest, FullJunctionsAreTheBorderCharacters) {
  for (int set : {1, 6, 11, 16}) {
    for (int kind : {LINE_TOP, LINE_HEADER_SEPARATOR, LINE_ROW_SEPARATOR, LINE_BOTTOM}) {
      // `set` is a 1-based start, so set 6 takes indexes 5 to 9; with 16 as the last start, each
      // string must hold at least 20 characters.
      const std::string_view chars = BORDER_STRINGS[kind].substr(set - 1, 5);
      const char fill = chars[1];
      // Code 2 is left out because it is the fill, not a junction.
      for (int code : {1, 3, 4, 5}) {
        const char vertical = BORDER_STRINGS[LINE_TEXT][set - 1 + code - 1];
        // The outer edges lack one line each: nothing runs above the top rule, below the bottom
        // rule, left of code 1 or right of code 5.
        const bool up = kind != LINE_TOP;
        const bool down = kind != LINE_BOTTOM;
        EXPECT_EQ(JunctionChar(vertical, fill, up, down, code != 1, code != 5), chars[code - 1])
            << "set " << set << " kind " << kind << " code " << code;
      }
    }
  }
}

struct JunctionCase {
  char vertical;
  char fill;
  bool up, down, left, right;
  char expected;
};

class PartialJunctionTest : public ::testing::TestWithParam<JunctionCase> {};

TEST_P(PartialJunctionTest, TakesTheTOrCornerForm) {
  const JunctionCase& c = GetParam();
  EXPECT_EQ(JunctionChar(c.vertical, c.fill, c.up, c.down, c.left, c.right), c.expected);
}

// With no line to the left or right the bar itself is expected, and with none up or down the fill,
// so a rule or bar runs through a joined cell unbroken.
INSTANTIATE_TEST_SUITE_P(
    Forms, PartialJunctionTest,
    ::testing::Values(JunctionCase{'\xB3', '\xCD', true, false, true, true, '\xCF'},   // ╧
                      JunctionCase{'\xB3', '\xCD', false, true, true, true, '\xD1'},   // ╤
                      JunctionCase{'\xB3', '\xCD', false, false, true, true, '\xCD'},  // ═
                      JunctionCase{'\xBA', '\xC4', true, false, true, true, '\xD0'},   // ╨
                      JunctionCase{'\xB3', '\xC4', true, true, false, true, '\xC3'},   // ├
                      JunctionCase{'\xB3', '\xC4', true, true, true, false, '\xB4'},   // ┤
                      JunctionCase{'\xBA', '\xC4', true, true, false, false, '\xBA'},  // ║
                      JunctionCase{'|', '-', true, true, false, false, '|'},
                      JunctionCase{'|', '-', false, false, true, true, '-'},
                      JunctionCase{' ', ' ', true, true, true, true, ' '}));

}  // namespace
}  // namespace formatter
