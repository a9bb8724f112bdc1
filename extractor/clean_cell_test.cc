#include "extractor/clean_cell.h"

#include <gtest/gtest.h>

#include <string>

namespace extractor {
namespace {

using namespace std::literals;

struct CleanCase {
  const char* name;
  std::string_view raw;
  std::string_view cleaned;
};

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
  };
  for (const CleanCase& c : cases) EXPECT_EQ(CleanCell(c.raw), c.cleaned) << c.name;
}

}  // namespace
}  // namespace extractor
