/*
 * Checks the translation of long options against a small table, case by case, and the search for
 * "--version". Each word goes through TranslateLongOption; those expected to have no translation
 * also go through SlashForm.
 */
#include "common/long_options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace common {
namespace {

// "--help" stands before "--help=codes" so that a match on a mere prefix would show up as a wrong
// result.
constexpr std::array<LongOption, 5> kTable = {{
    {"--width=", "/WIDTH="},
    {"--no-eject", "/-EJECT"},
    {"--help", "/?"},
    {"--help=codes", "/?&H"},
    {"--init=", "/I"},
}};

TEST(LongOptionsTest, TranslatesNamesInAnyCaseAndKeepsValues) {
  struct Case {
    const char* word;
    const char* expected;  // nullptr: not a long form of the table
  } cases[] = {
      {"--width=60", "/WIDTH=60"},
      {"--WIDTH=", "/WIDTH="},
      {"--No-Eject", "/-EJECT"},
      {"--help", "/?"},
      {"--help=codes", "/?&H"},
      {"--HELP=CODES", "/?&H"},
      {"--init=My.Ini", "/IMy.Ini"},
      {"--no-eject=1", nullptr},
      {"--width", nullptr},
      {"--widths=3", nullptr},
      {"-width=3", nullptr},
      {"/WIDTH=3", nullptr},
      {"--", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> slash = TranslateLongOption(c.word, kTable);
    if (c.expected == nullptr) {
      EXPECT_FALSE(slash.has_value()) << c.word;
      // A word outside the table must come back unchanged, so plain arguments survive the
      // translation.
      EXPECT_EQ(SlashForm(c.word, kTable), c.word);
    } else {
      // With value_or a missing translation fails as a mismatch that names the word, where value()
      // would throw.
      EXPECT_EQ(slash.value_or("(none)"), c.expected) << c.word;
    }
  }
}

TEST(LongOptionsTest, VersionOnlyBeforeDashes) {
  EXPECT_TRUE(AsksForVersion(std::vector<std::string>{"a", "--version"}));
  EXPECT_FALSE(AsksForVersion(std::vector<std::string>{"--", "--version"}));
  // Unlike the table's names, "--version" is matched in its exact case.
  EXPECT_FALSE(AsksForVersion(std::vector<std::string>{"--VERSION", "-version"}));
  EXPECT_FALSE(AsksForVersion(std::vector<std::string>{}));
}

}  // namespace
}  // namespace common
