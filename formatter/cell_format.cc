#include "formatter/cell_format.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/strings.h"

namespace formatter {
namespace {

// A fixed area being filled from its start; what does not fit is dropped.
struct Area {
  std::span<char> bytes;
  std::size_t used = 0;
};

void Put(Area& area, std::string_view text) {
  const std::size_t count = std::min(text.size(), area.bytes.size() - area.used);
  std::copy_n(text.begin(), count, area.bytes.begin() + static_cast<std::ptrdiff_t>(area.used));
  area.used += count;
}

void PutBlanks(Area& area, std::size_t blanks) {
  const std::size_t count = std::min(blanks, area.bytes.size() - area.used);
  std::fill_n(area.bytes.begin() + static_cast<std::ptrdiff_t>(area.used), count, ' ');
  area.used += count;
}

// Cuts the next raw line off `text` (already trimmed) for width `w` >= 1.
std::string_view CutLine(std::string_view& text, std::size_t w, char lineBreak) {
  // A forced break counts only when the part before it fits: look at w + 1 bytes at most.
  std::size_t mark = text.substr(0, w + 1).find(lineBreak);
  if (mark != std::string_view::npos) {
    std::string_view line = text.substr(0, mark);
    text = common::TrimLeading(text.substr(mark + 1));
    return line;
  }
  if (common::TextWidth(text) > w) {
    // The last blank among the first w characters.
    std::size_t blank = text.substr(0, w).rfind(' ');
    if (blank != std::string_view::npos) {
      std::string_view line = common::TrimTrailing(text.substr(0, blank + 1));
      text = common::TrimLeading(text.substr(blank + 1));
      return line;
    }
    std::string_view line = text.substr(0, w);
    text = text.substr(w);
    return line;
  }
  std::string_view line = text;
  text = text.substr(text.size());
  return line;
}

// Puts `line` widened to `w` by doubling its blanks from the right, pass after pass.
// Works on the gap sizes, so each pass costs the number of gaps, not a rebuild of the line.
void PutJustified(Area& area, std::string_view line, std::size_t w) {
  std::size_t length = common::TextWidth(line);
  if (length >= w || line.find(' ') == std::string_view::npos) {
    Put(area, line);
    return;
  }
  std::vector<std::string_view> words;
  std::vector<std::size_t> gaps;  // gaps[i] blanks follow words[i]
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t blank = line.find(' ', start);
    if (blank == std::string_view::npos) {
      words.push_back(line.substr(start));
      break;
    }
    std::size_t next = line.find_first_not_of(' ', blank);
    words.push_back(line.substr(start, blank - start));
    // The line is trimmed, so every blank run has a word after it.
    gaps.push_back(next - blank);
    start = next;
  }
  std::size_t missing = w - length;
  while (missing > 0) {
    for (std::size_t i = gaps.size(); i-- > 0 && missing > 0;) {
      std::size_t grow = std::min(gaps[i], missing);
      gaps[i] += grow;
      missing -= grow;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    Put(area, words[i]);
    if (i < gaps.size()) PutBlanks(area, gaps[i]);
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool IsNumberText(std::string_view line) {
  if (line.empty()) return false;
  const char first = line.front();
  if (!IsDigit(first) && first != '$' && first != '-' && first != '.') return false;
  std::size_t dots = 0;
  for (char c : line) {
    if (c == '.') {
      ++dots;
    } else if (c == '$') {
      if (first != '$') return false;  // a "$" only in front
    } else if (!IsDigit(c) && c != '-' && c != ',') {
      return false;
    }
  }
  return dots <= 1;
}

std::size_t PlaceCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                          std::string_view rule, std::span<char> bytes, TextMarks marks) {
  const std::size_t w = width < 1 ? 1 : static_cast<std::size_t>(width);
  Area area{bytes};
  text = common::TrimBlanks(text);
  const std::string_view cut = common::TrimBlanks(CutLine(text, w, marks.lineBreak));

  if (marks.rules && cut.size() == 1 && cut.front() == RULE_MARK) {
    // Exactly w characters, or none: no alignment can move it.
    if (rule.empty()) return 0;
    for (std::size_t done = 0; done < w;) {
      const std::string_view piece = rule.substr(0, w - done);
      Put(area, piece);
      done += piece.size();
    }
    return area.used;
  }

  if (text.empty() && alignment == ALIGN_JUSTIFY) alignment = ALIGN_LEFT;
  if (IsNumberText(cut)) alignment = numericAlignment;

  // The cut is never wider than w, so the margins below are never negative.
  const std::size_t length = common::TextWidth(cut);
  switch (alignment) {
    case ALIGN_CENTER:
      PutBlanks(area, (w - length) / 2);
      Put(area, cut);
      break;
    case ALIGN_RIGHT:
      PutBlanks(area, w - length);
      Put(area, cut);
      break;
    case ALIGN_JUSTIFY:
      PutJustified(area, cut, w);
      break;
    default:
      Put(area, cut);
      break;
  }
  return area.used;
}

std::size_t IntegerPartWidth(std::string_view number) {
  std::size_t point = number.find('.');
  if (point == std::string_view::npos) {
    const auto digit = std::find_if(number.rbegin(), number.rend(), IsDigit);
    point =
        digit == number.rend() ? number.size() : static_cast<std::size_t>(number.rend() - digit);
  }
  return common::TextWidth(number.substr(0, point));
}

std::string_view NumberCell(std::string_view text, TextMarks marks) {
  const std::string_view trimmed = common::TrimBlanks(text);
  if (trimmed.find(marks.lineBreak) != std::string_view::npos) return {};
  return IsNumberText(trimmed) ? trimmed : std::string_view();
}

void WidenBlock(DecimalBlock& block, std::string_view number) {
  const std::size_t integer = IntegerPartWidth(number);
  block.integerWidth = std::max(block.integerWidth, integer);
  block.restWidth = std::max(block.restWidth, common::TextWidth(number) - integer);
}

std::size_t PlaceDecimalNumber(std::string_view number, std::size_t width, DecimalBlock block,
                               std::span<char> bytes) {
  Area area{bytes};
  PutBlanks(area, width - block.Width() + block.integerWidth - IntegerPartWidth(number));
  Put(area, number);
  return area.used;
}

std::string NextCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                         std::string_view rule) {
  std::string line(width < 1 ? 1 : static_cast<std::size_t>(width), ' ');
  line.resize(PlaceCellLine(text, width, alignment, numericAlignment, rule, line));
  return line;
}

}  // namespace formatter
