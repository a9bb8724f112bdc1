#include "formatter/cell_format.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/strings.h"

namespace formatter {
namespace {

constexpr std::string_view NUMBER_START = "$-0123456789.";
constexpr std::string_view NUMBER_CHARS = "$-0123456789.,";

// Cuts the next raw line off `text` (already trimmed) for width `w` >= 1.
std::string_view CutLine(std::string_view& text, std::size_t w) {
  // A forced break counts only when the part before it fits: look at w + 1 bytes at most.
  std::size_t mark = text.substr(0, w + 1).find(LINE_BREAK_MARK);
  if (mark != std::string_view::npos) {
    std::string_view line = text.substr(0, mark);
    text = common::TrimLeading(text.substr(mark + 1));
    return line;
  }
  if (common::TextWidth(text) > w) {
    std::size_t r = common::RINSTR(text.substr(0, w), " ");
    if (r > 0) {
      std::string_view line = common::TrimTrailing(text.substr(0, r));
      text = common::TrimLeading(text.substr(r));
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

// Widens `line` to `w` by doubling its blanks from the right, pass after pass.  Works on the
// gap sizes, so each pass costs the number of gaps, not a rebuild of the line.
std::string Justify(std::string_view line, std::size_t w) {
  std::size_t length = common::TextWidth(line);
  if (length >= w) return std::string(line);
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
  if (gaps.empty()) return std::string(line);
  std::size_t missing = w - length;
  while (missing > 0) {
    for (std::size_t i = gaps.size(); i-- > 0 && missing > 0;) {
      std::size_t grow = std::min(gaps[i], missing);
      gaps[i] += grow;
      missing -= grow;
    }
  }
  std::string out;
  out.reserve(w);
  for (std::size_t i = 0; i < words.size(); ++i) {
    out.append(words[i]);
    if (i < gaps.size()) out.append(gaps[i], ' ');
  }
  return out;
}

}  // namespace

bool IsNumberText(std::string_view line) {
  if (line.empty() || NUMBER_START.find(line.front()) == std::string_view::npos) return false;
  if (line.find_first_not_of(NUMBER_CHARS) != std::string_view::npos) return false;
  if (line.find('$') != std::string_view::npos && line.front() != '$') return false;
  return std::count(line.begin(), line.end(), '.') <= 1;
}

std::string NextCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                         std::string_view rule) {
  const std::size_t w = width < 1 ? 1 : static_cast<std::size_t>(width);
  text = common::TrimBlanks(text);
  std::string_view cut = common::TrimBlanks(CutLine(text, w));

  std::string line;
  if (cut.size() == 1 && cut.front() == RULE_MARK) {
    if (rule.empty()) return {};
    line.reserve(w);
    while (line.size() < w) line.append(rule.substr(0, w - line.size()));
  } else {
    line.assign(cut);
  }

  if (text.empty() && alignment == ALIGN_JUSTIFY) alignment = ALIGN_LEFT;
  if (IsNumberText(line)) alignment = numericAlignment;

  const std::size_t length = common::TextWidth(line);
  switch (alignment) {
    case ALIGN_CENTER:
      line.insert(0, (w - length) / 2, ' ');
      break;
    case ALIGN_RIGHT:
      line.insert(0, w - length, ' ');
      break;
    case ALIGN_JUSTIFY:
      line = Justify(line, w);
      break;
    default:
      break;
  }
  return line;
}

}  // namespace formatter
