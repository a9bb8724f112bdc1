#include "formatter/cell_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "common/strings.h"

namespace formatter {
namespace {

using common::TextMode;

// A fixed area being filled from its start, what does not fit dropped; or in UTF-8 mode a
// string appended to, texts converted as the output writes them.
struct Area {
  std::span<char> bytes;
  std::size_t used = 0;
  std::string* utf8 = nullptr;
  TextMode Mode() const { return utf8 != nullptr ? TextMode::UTF8 : TextMode::BYTES; }
};

// `asWritten`: the text is known to need no conversion to be written in UTF-8.  In line,
// so that the bytes mode's placement drops the UTF-8 step.
[[gnu::always_inline]] inline void Put(Area& area, std::string_view text, bool asWritten = false) {
  if (area.utf8 != nullptr) {
    if (asWritten) {
      area.utf8->append(text);
    } else {
      common::AppendUtf8Output(*area.utf8, text, false);
    }
    return;
  }
  const std::size_t count = std::min(text.size(), area.bytes.size() - area.used);
  char* to = area.bytes.data() + area.used;
  // Most cell lines are short: two word moves that overlap instead of a call.
  if (count >= 8 && count <= 16) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + count - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + count - 8, &tail, 8);
  } else {
    std::copy_n(text.begin(), count, to);
  }
  area.used += count;
}

[[gnu::always_inline]] inline void PutBlanks(Area& area, std::size_t blanks) {
  if (area.utf8 != nullptr) {
    area.utf8->append(blanks, ' ');
    return;
  }
  const std::size_t count = std::min(blanks, area.bytes.size() - area.used);
  std::fill_n(area.bytes.begin() + static_cast<std::ptrdiff_t>(area.used), count, ' ');
  area.used += count;
}

// A line cut off a cell text in UTF-8 mode, trimmed, with its width.
struct CutPiece {
  std::string_view line;
  std::size_t width = 0;
  bool asWritten = false;  // needs no conversion to be written
};

// `line` (of the fitting part of `fit`) without its blanks at both ends; each blank is one
// column.
CutPiece Trimmed(std::string_view line, std::size_t width, const common::TextFit& fit) {
  const std::string_view trimmed = common::TrimBlanks(line);
  return {trimmed, width - (line.size() - trimmed.size()), fit.asWritten};
}

// CutLine in UTF-8 mode: whole clusters, at least one, the width known from the cut.
CutPiece CutLineUtf8(std::string_view& text, std::size_t w, char lineBreak) {
  const common::TextFit fit = common::FitWidth(text, w, TextMode::UTF8, lineBreak);
  if (fit.stop != std::string_view::npos) {
    const std::string_view line = text.substr(0, fit.stop);
    text = common::TrimLeading(text.substr(fit.stop + 1));
    return Trimmed(line, fit.width, fit);
  }
  if (!fit.whole) {
    if (fit.lastBlank != std::string_view::npos) {
      const std::string_view line = text.substr(0, fit.lastBlank);
      text = common::TrimLeading(text.substr(fit.lastBlank + 1));
      return Trimmed(line, fit.lastBlankWidth, fit);
    }
    if (fit.size == 0) {
      // A cluster wider than the room: taken whole, so that the cut goes on.
      const std::size_t end = common::ClusterEnd(text, 0, TextMode::UTF8);
      const std::string_view line = text.substr(0, end);
      text = text.substr(end);
      return {line, common::ClusterWidth(line, TextMode::UTF8), false};
    }
    const std::string_view line = text.substr(0, fit.size);
    text = text.substr(fit.size);
    return Trimmed(line, fit.width, fit);
  }
  const std::string_view line = text;
  text = text.substr(text.size());
  return Trimmed(line, fit.width, fit);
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
    std::size_t blank = common::LastBlankBefore(text, w);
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

// CutLine for a text trimmed at both ends that holds no line-break mark: the line, trimmed.
std::string_view CutUnbrokenLine(std::string_view& text, std::size_t w) {
  std::string_view line = text;
  if (text.size() <= w) {
    text = text.substr(text.size());
    return line;
  }
  // The text begins with no blank, so a blank found is never the first byte.
  const std::size_t blank = common::LastBlankBefore(text, w);
  if (blank != std::string_view::npos) {
    line = common::TrimTrailing(text.substr(0, blank));
    text = common::TrimLeading(text.substr(blank + 1));
    return line;
  }
  line = text.substr(0, w);
  text = text.substr(w);
  return line;
}

// Puts `line` widened to `w` by doubling its blanks from the right, pass after pass.
// Works on the gap sizes, so each pass costs the number of gaps, not a rebuild of the line.
// Returns the width put.
std::size_t PutJustified(Area& area, std::string_view line, std::size_t w, bool asWritten) {
  const TextMode mode = area.Mode();
  std::size_t length = common::TextWidth(line, mode);
  if (length >= w || common::FindBlank(line, 0, mode) == std::string_view::npos) {
    Put(area, line, asWritten);
    return length;
  }
  // Most lines have a few words: their parts on the stack, a longer line's on the heap.
  constexpr std::size_t kLocalWords = 32;
  std::array<std::string_view, kLocalWords> localWords;
  std::array<std::size_t, kLocalWords> localGaps;
  std::vector<std::string_view> heapWords;
  std::vector<std::size_t> heapGaps;
  std::span<std::string_view> words(localWords);
  std::span<std::size_t> gaps(localGaps);  // gaps[i] blanks follow words[i]
  std::size_t wordCount = 0;
  std::size_t start = 0;
  while (start < line.size()) {
    if (wordCount == words.size()) {
      if (heapWords.empty()) {
        heapWords.assign(words.begin(), words.end());
        heapGaps.assign(gaps.begin(), gaps.end());
      }
      heapWords.resize(2 * wordCount);
      heapGaps.resize(2 * wordCount);
      words = heapWords;
      gaps = heapGaps;
    }
    std::size_t blank = common::FindBlank(line, start, mode);
    if (blank == std::string_view::npos) {
      words[wordCount++] = line.substr(start);
      break;
    }
    std::size_t next = line.find_first_not_of(' ', blank);
    // The line is trimmed, so every blank run has a word after it.
    gaps[wordCount] = next - blank;
    words[wordCount++] = line.substr(start, blank - start);
    start = next;
  }
  words = words.first(wordCount);
  gaps = gaps.first(wordCount - 1);
  std::size_t missing = w - length;
  while (missing > 0) {
    for (std::size_t i = gaps.size(); i-- > 0 && missing > 0;) {
      std::size_t grow = std::min(gaps[i], missing);
      gaps[i] += grow;
      missing -= grow;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    Put(area, words[i], asWritten);
    if (i < gaps.size()) PutBlanks(area, gaps[i]);
  }
  return w;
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

namespace {

// The cell line into `area`; its width in columns (bytes mode: its bytes).
// One instance per mode, so that the bytes mode (the hot path) carries no UTF-8 step;
// `unbroken` (bytes mode): the text holds no line-break mark.
template <TextMode mode, bool unbroken = false>
std::size_t PlaceLine(std::string_view& text, std::size_t w, int alignment, int numericAlignment,
                      std::string_view rule, Area& area, TextMarks marks) {
  text = common::TrimBlanks(text);
  std::string_view cut;
  std::size_t length = 0;  // the cut's width
  bool asWritten = false;  // the cut needs no conversion to be written
  if constexpr (mode == TextMode::UTF8) {
    const CutPiece piece = CutLineUtf8(text, w, marks.lineBreak);
    cut = piece.line;
    length = piece.width;
    asWritten = piece.asWritten;
  } else if constexpr (unbroken) {
    cut = CutUnbrokenLine(text, w);
    length = cut.size();
  } else {
    cut = common::TrimBlanks(CutLine(text, w, marks.lineBreak));
    length = cut.size();
  }

  if (marks.rules && cut.size() == 1 && cut.front() == RULE_MARK) {
    // Exactly w characters, or none: no alignment can move it.
    if (rule.empty()) return 0;
    std::size_t done = 0;
    while (done < w) {
      // The rule repeated, its last copy cut after the most whole clusters that fit.
      const common::TextFit piece = common::FitWidth(rule, w - done, mode);
      if (piece.size == 0 || piece.width == 0) break;
      Put(area, rule.substr(0, piece.size));
      done += piece.width;
    }
    return done;
  }

  if (text.empty() && alignment == ALIGN_JUSTIFY) alignment = ALIGN_LEFT;
  if (IsNumberText(cut)) alignment = numericAlignment;

  // The cut is never wider than w (but for a cluster wider than w, which the layout's room
  // prevents), so the margins below are never negative.
  if (length > w) {
    Put(area, cut, asWritten);
    return length;
  }
  switch (alignment) {
    case ALIGN_CENTER:
      PutBlanks(area, (w - length) / 2);
      Put(area, cut, asWritten);
      break;
    case ALIGN_RIGHT:
      PutBlanks(area, w - length);
      Put(area, cut, asWritten);
      break;
    case ALIGN_JUSTIFY:
      return PutJustified(area, cut, w, asWritten);
    default:
      Put(area, cut, asWritten);
      break;
  }
  switch (alignment) {
    case ALIGN_CENTER:
      return (w - length) / 2 + length;
    case ALIGN_RIGHT:
      return w;
    default:
      return length;
  }
}

std::size_t RoomOf(int width) {
  return width < 1 ? 1 : static_cast<std::size_t>(width);
}

}  // namespace

std::size_t PlaceCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                          std::string_view rule, std::span<char> bytes, TextMarks marks) {
  Area area{bytes};
  PlaceLine<TextMode::BYTES>(text, RoomOf(width), alignment, numericAlignment, rule, area, marks);
  return area.used;
}

std::size_t PlacePlainCellLine(std::string_view& text, int width, int alignment,
                               int numericAlignment, std::span<char> bytes) {
  Area area{bytes};
  // No rule line to expand: the text holds no mark.
  PlaceLine<TextMode::BYTES, true>(text, RoomOf(width), alignment, numericAlignment, {}, area,
                                   TextMarks{LINE_BREAK_MARK, false});
  return area.used;
}

bool HoldsMark(std::string_view text, TextMarks marks) {
  const char rule = marks.rules ? RULE_MARK : marks.lineBreak;
  return common::SpanWithout(text, marks.lineBreak, rule, rule) != text.size();
}

void AppendCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                    std::string_view rule, std::string& out, TextMarks marks) {
  Area area{{}, 0, &out};
  const std::size_t w = RoomOf(width);
  const std::size_t placed =
      PlaceLine<TextMode::UTF8>(text, w, alignment, numericAlignment, rule, area, marks);
  if (placed < w) out.append(w - placed, ' ');
}

std::string NextCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                         std::string_view rule, common::TextMode mode) {
  if (mode == common::TextMode::UTF8) {
    std::string line;
    Area area{{}, 0, &line};
    PlaceLine<TextMode::UTF8>(text, RoomOf(width), alignment, numericAlignment, rule, area,
                              MARKED_TEXT);
    return line;
  }
  std::string line(RoomOf(width), ' ');
  line.resize(PlaceCellLine(text, width, alignment, numericAlignment, rule, line));
  return line;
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

void AppendDecimalNumber(std::string_view number, std::size_t width, DecimalBlock block,
                         std::string& out) {
  // Numbers are ASCII: one column a byte.
  const std::size_t lead = width - block.Width() + block.integerWidth - IntegerPartWidth(number);
  out.append(lead, ' ');
  out.append(number);
  if (lead + number.size() < width) out.append(width - lead - number.size(), ' ');
}

}  // namespace formatter
