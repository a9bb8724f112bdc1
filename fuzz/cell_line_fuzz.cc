// Fuzz target for cell formatting: NextCellLine called until the text is used up, for any
// text, width, alignments and rule string, compared call by call with a direct model of
// the cutting, rule, number and alignment rules (justification by doubling blanks).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/cell_format.h"
#include "formatter/settings.h"
#include "fuzz/fuzz_support.h"

namespace {

using formatter::ALIGN_CENTER;
using formatter::ALIGN_JUSTIFY;
using formatter::ALIGN_LEFT;
using formatter::ALIGN_RIGHT;

std::string TrimLeading(std::string s) {
  s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
  return s;
}

std::string TrimTrailing(std::string s) {
  std::size_t last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
  return s;
}

std::string Trim(std::string s) {
  return TrimTrailing(TrimLeading(std::move(s)));
}

bool ModelIsNumber(const std::string& line) {
  if (line.empty() || std::string_view("$-0123456789.").find(line[0]) == std::string_view::npos) {
    return false;
  }
  for (char c : line) {
    if (std::string_view("$-0123456789.,").find(c) == std::string_view::npos) return false;
  }
  if (line.find('$') != std::string::npos && line[0] != '$') return false;
  return std::count(line.begin(), line.end(), '.') <= 1;
}

// Doubles blanks from the right, pass after pass, until the line is `w` long; a pass that
// meets no blank ends it.
std::string ModelJustify(std::string line, std::size_t w) {
  std::size_t pos = line.size();  // 1-based scan position
  bool inserted = false;
  while (line.size() < w) {
    if (pos <= 1) {
      if (!inserted) break;
      pos = line.size();
      inserted = false;
      continue;
    }
    --pos;
    if (line[pos - 1] == ' ') {
      line.insert(pos - 1, 1, ' ');
      inserted = true;
    }
  }
  return line;
}

std::string ModelNextCellLine(std::string& text, int width, int alignment, int numeric,
                              const std::string& rule) {
  const std::size_t w = width < 1 ? 1 : static_cast<std::size_t>(width);
  text = Trim(text);
  std::string line;
  const std::size_t mark = text.find(formatter::LINE_BREAK_MARK);
  if (mark != std::string::npos && mark <= w) {
    line = text.substr(0, mark);
    text = TrimLeading(text.substr(mark + 1));
  } else if (text.size() > w) {
    const std::size_t r = text.substr(0, w).rfind(' ');
    if (r != std::string::npos) {
      line = TrimTrailing(text.substr(0, r + 1));
      text = TrimLeading(text.substr(r + 1));
    } else {
      line = text.substr(0, w);
      text = text.substr(w);
    }
  } else {
    line = text;
    text.clear();
  }
  line = Trim(line);
  if (line == std::string(1, formatter::RULE_MARK)) {
    if (rule.empty()) return {};
    line.clear();
    while (line.size() < w) line += rule;
    line.resize(w);
  }
  if (text.empty() && alignment == ALIGN_JUSTIFY) alignment = ALIGN_LEFT;
  if (ModelIsNumber(line)) alignment = numeric;
  if (alignment == ALIGN_CENTER) {
    line.insert(0, (w - line.size()) / 2, ' ');
  } else if (alignment == ALIGN_RIGHT) {
    line.insert(0, w - line.size(), ' ');
  } else if (alignment == ALIGN_JUSTIFY) {
    line = ModelJustify(line, w);
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int alignment = in.ConsumeIntegralInRange(0, 7);
  const int numeric = in.ConsumeIntegralInRange(0, 7);
  // Justification by doubling is quadratic in the model, so its widths stay moderate.
  const int width = in.ConsumeIntegralInRange(-3, alignment == ALIGN_JUSTIFY ? 700 : 40000);
  const std::string rule = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 4));
  const std::string original = in.ConsumeRemainingBytesAsString();

  std::string_view text = original;
  std::string modelText = original;
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  for (std::size_t call = 0;; ++call) {
    // Every call on a text that is not blank removes at least one character.
    FUZZ_CHECK(call <= original.size() + 1, "no progress on " + fuzz::Escaped(original));
    const std::string before(text);
    const std::string line = formatter::NextCellLine(text, width, alignment, numeric, rule);
    const std::string expected = ModelNextCellLine(modelText, width, alignment, numeric, rule);
    const std::string shown =
        "text " + fuzz::Escaped(before) + " width " + std::to_string(width) + " align " +
        std::to_string(alignment) + " numeric " + std::to_string(numeric) + " rule " +
        fuzz::Escaped(rule) + "\ngot      " + fuzz::Escaped(line) + " rest " + fuzz::Escaped(text) +
        "\nexpected " + fuzz::Escaped(expected) + " rest " + fuzz::Escaped(modelText);
    FUZZ_CHECK(line == expected && text == modelText, shown);
    FUZZ_CHECK(line.size() <= w, shown);
    if (rule.find(formatter::LINE_BREAK_MARK) == std::string::npos) {
      FUZZ_CHECK(line.find(formatter::LINE_BREAK_MARK) == std::string::npos, shown);
    }
    if (text.empty()) break;
  }
  return 0;
}
