/*
 * Checks formatter output while it is being written. CheckingSink gathers bytes until a CR LF
 * arrives, then sorts the finished line into a kind and compares table lines byte by byte with
 * borders and a text skeleton derived from the current layout. TrackingLineSource tells the sink
 * which input line is being processed, which the sorting needs to recognise lines passed through.
 * CheckPages runs over the recorded lines afterwards and replays the page counters stored with
 * them.
 */
#include "fuzz/table_check.h"

#include "formatter/cell_format.h"
#include "formatter/rows.h"
#include "formatter/settings.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {
namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Blanks in front of a centred table line: half the free page width, a half to even.
std::size_t Margin(long long pageWidth, long long tableWidth) {
  long long free = pageWidth - tableWidth;
  if (free <= 0) return 0;
  long long half = free / 2;
  // Only an odd half is raised: 5 free columns give 2, 7 give 4.
  if (free % 2 != 0 && half % 2 != 0) ++half;
  return static_cast<std::size_t>(half);
}

std::string Codes(std::string_view boundaryTemplate) {
  std::string out;
  // Boundary codes are small numbers, not characters; adding '0' makes 1 to 5 readable as digits.
  for (char c : boundaryTemplate) out += static_cast<char>('0' + c);
  return out;
}

}  // namespace

CheckingSink::CheckingSink(const formatter::RunContext& ctx, std::size_t budget, bool keepAreas)
    : ctx_(ctx), budget_(budget), keepAreas_(keepAreas) {}

void CheckingSink::Write(std::string_view bytes) {
  written_ += bytes.size();
  // The budget counts line ends too and is tested before the bytes are kept, so the pending line
  // cannot outgrow it.
  if (written_ > budget_) throw OutputBudgetExceeded{};
  // Every output line is written as its bytes and then CR LF in a call of its own (the
  // runs checked here write rows line by line: a cell's text may hold CR LF).
  if (bytes == "\r\n") {
    // FinishLine reads the pending line in place, so it must run before the clearing.
    FinishLine();
    pending_.clear();
    return;
  }
  pending_.append(bytes);
}

void CheckingSink::FinishLine() {
  const std::string& line = pending_;
  CheckedLine checked;
  // These two flags are kept apart from the kind, because an empty line is a suffix of any input
  // line and is then recorded as passed through. CheckPages relies on the flags to find page ends.
  checked.empty = line.empty();
  checked.eject = line == "\f";
  // The counters are copied as they stand when the line's CR LF arrives; CheckPages expects 0
  // lines on the page for the first line of a page.
  checked.pagesCompleted = ctx_.page.pagesCompleted;
  checked.linesOnPage = ctx_.page.linesOnPage;
  // A suffix is enough for a match, and this test comes before all others, so such a line skips
  // the table checks.
  if (inputLine_ && EndsWith(*inputLine_, line)) {
    checked.kind = LineKind::PASSED_THROUGH;
  } else if (line.empty()) {
    checked.kind = LineKind::BLANK;
  } else if (IsCaptionLine(line)) {
    checked.kind = LineKind::CAPTION;
  } else if (line == "\f") {
    FUZZ_CHECK(ctx_.settings.pageLength > 0 && ctx_.settings.eject,
               "page eject without paging or /EJECT");
    checked.kind = LineKind::PAGE_EJECT;
  } else {
    CheckTableLine(line, checked);
  }
  lines_.push_back(std::move(checked));
}

bool CheckingSink::IsCaptionLine(const std::string& line) {
  const formatter::Settings& s = ctx_.settings;
  if (s.caption.empty()) return false;
  std::string caption = s.caption;
  if (ctx_.page.tablePageCount > 1) caption += " (cont)";
  // The expected caption lines are rebuilt only when something that shapes them changes: page
  // width, rule or the text with its "(cont)".
  std::string key = std::to_string(s.pageWidth) + "|" + s.rule + "|" + caption;
  if (key != captionKey_) {
    captionKey_ = std::move(key);
    captionLines_.clear();
    std::string_view rest = caption;
    while (!rest.empty()) {
      const std::size_t before = rest.size();
      captionLines_.insert(formatter::NextCellLine(rest, s.pageWidth, formatter::ALIGN_CENTER,
                                                   formatter::ALIGN_CENTER, s.rule));
      // NextCellLine shortens `rest`; if it takes nothing, the loop would never end.
      if (rest.size() == before) break;
    }
  }
  return captionLines_.count(line) > 0;
}

// Validates the layout and derives text areas and border lines from it, once per change of
// template, border set, buffer or column widths. CheckTableLine calls it before each line, since
// the layout may change between tables.
void CheckingSink::RefreshLayout() {
  const formatter::TableLayout& layout = ctx_.layout;
  const formatter::Settings& s = ctx_.settings;
  const int n = layout.columnCount;
  // Column widths are used from index 1.
  std::vector<int> widths(layout.columnWidths.begin() + 1, layout.columnWidths.begin() + 1 + n);
  if (layout.boundaryTemplate == template_ && s.borderSetStart == borderSetStart_ &&
      s.buffer == buffer_ && widths == widths_) {
    return;
  }
  template_ = layout.boundaryTemplate;
  borderSetStart_ = s.borderSetStart;
  buffer_ = s.buffer;
  widths_ = widths;

  auto shown = [&] {
    return "layout of " + std::to_string(n) + " columns, table width " +
           std::to_string(layout.tableWidth) + ", buffer " + std::to_string(s.buffer) +
           ", template " + Codes(template_.substr(0, 300));
  };
  FUZZ_CHECK(n >= 1 && n <= formatter::MAX_COLUMNS, shown());
  FUZZ_CHECK(template_.size() == static_cast<std::size_t>(layout.tableWidth), shown());
  const long long b = s.buffer;
  long long sum = 0;
  areas_.clear();
  // Positions count from 0 at the left edge. With buffer 1 and widths 10 and 8 the text areas are
  // 2 to 7 and 11 to 15, the boundaries 9 and 17, and the table width 18.
  std::size_t position = static_cast<std::size_t>(b) + 1;
  for (int c = 1; c <= n; ++c) {
    const long long width = layout.columnWidths[c];
    // The first column's width also includes the left edge, so it gives up two border positions
    // where the others give up one.
    const long long room = width - 2 * b - (c == 1 ? 2 : 1);
    FUZZ_CHECK(room >= 1, shown() + ": column " + std::to_string(c) + " has no text room");
    areas_.emplace_back(position, static_cast<std::size_t>(room));
    position += static_cast<std::size_t>(room + 2 * b + 1);
    sum += width;
    // The last column is tested first, so a table of one column ends in 5, not 3.
    const char code = c == n ? 5 : c == 1 ? 3 : 4;
    // The sum is compared with the table width first, which keeps the index inside the template.
    FUZZ_CHECK(sum <= layout.tableWidth && template_[static_cast<std::size_t>(sum - 1)] == code,
               shown() + ": boundary of column " + std::to_string(c));
  }
  FUZZ_CHECK(sum == layout.tableWidth, shown() + ": widths do not add up");
  // Fill everywhere but at the left edge and the column boundaries.
  std::size_t marks = 0;
  for (char code : template_) {
    FUZZ_CHECK(code >= 1 && code <= 5, shown());
    if (code != 2) ++marks;
  }
  // The n boundaries are already known to be in place, so with the left edge there is no mark left
  // for any other position.
  FUZZ_CHECK(marks == static_cast<std::size_t>(n) + 1, shown() + ": stray boundary codes");
  FUZZ_CHECK(template_[0] == 1, shown() + ": left edge");
  borders_.assign(6, std::string());
  for (int kind = formatter::LINE_TOP; kind <= formatter::LINE_BOTTOM; ++kind) {
    borders_[kind] = formatter::BorderLine(layout, s.borderSetStart,
                                           static_cast<formatter::BorderLineKind>(kind));
  }
}

std::string CheckingSink::Describe(const std::string& line) const {
  const formatter::TableLayout& layout = ctx_.layout;
  std::string out = "line " + Escaped(line, 300) + "\ntable width " +
                    std::to_string(layout.tableWidth) + ", page width " +
                    std::to_string(ctx_.settings.pageWidth) + ", widths";
  for (int c = 1; c <= layout.columnCount; ++c) out += " " + std::to_string(layout.columnWidths[c]);
  out += "\ntemplate " + Codes(layout.boundaryTemplate.substr(0, 300));
  if (inputLine_) out += "\ninput line " + Escaped(*inputLine_, 300);
  return out;
}

void CheckingSink::CheckTableLine(const std::string& line, CheckedLine& checked) {
  RefreshLayout();
  const formatter::Settings& s = ctx_.settings;
  const std::size_t width = template_.size();
  const std::size_t margin = Margin(s.pageWidth, static_cast<long long>(width));
  // The length comes first because the comparisons below index the line by template position.
  FUZZ_CHECK(line.size() == margin + width, "table line of the wrong length (margin " +
                                                std::to_string(margin) + ")\n" + Describe(line));
  // A line of blanks only passes here, as the search then returns npos.
  FUZZ_CHECK(line.find_first_not_of(' ') >= margin, "centring margin\n" + Describe(line));
  const std::string_view body = std::string_view(line).substr(margin);
  for (int kind = formatter::LINE_TOP; kind <= formatter::LINE_BOTTOM; ++kind) {
    // The text skeleton is left out, so that a row with only blank cells still counts as text.
    if (kind != formatter::LINE_TEXT && body == borders_[kind]) {
      checked.kind = LineKind::TABLE_BORDER;
      checked.border = kind;
      return;
    }
  }
  // A text line: the skeleton everywhere but in the columns' text areas.
  const std::string& skeleton = borders_[formatter::LINE_TEXT];
  std::size_t p = 0;
  // The areas run from left to right, so `p` covers each byte between them once; the loop after
  // this one takes the last buffer and the right edge.
  for (const auto& [start, room] : areas_) {
    for (; p < start; ++p) {
      FUZZ_CHECK(body[p] == skeleton[p],
                 "border or buffer overwritten at " + std::to_string(p) + "\n" + Describe(line));
    }
    std::string_view area = body.substr(start, room);
    // A rule that itself contains the mark may print it, so the check applies only to other rules.
    if (s.rule.find(formatter::LINE_BREAK_MARK) == std::string::npos) {
      FUZZ_CHECK(area.find(formatter::LINE_BREAK_MARK) == std::string_view::npos,
                 "forced break printed\n" + Describe(line));
    }
    if (keepAreas_) checked.cellAreas.emplace_back(area);
    p = start + room;
  }
  for (; p < width; ++p) {
    FUZZ_CHECK(body[p] == skeleton[p],
               "border or buffer overwritten at " + std::to_string(p) + "\n" + Describe(line));
  }
  checked.kind = LineKind::TABLE_TEXT;
}

// Rebuilds the page division from the lines alone and compares it with the formatter's counters at
// every line.
void CheckPages(const formatter::RunContext& ctx, const std::vector<CheckedLine>& lines) {
  const formatter::Settings& s = ctx.settings;
  const std::size_t endLines = s.eject ? 2 : 1;
  // A caption and its empty line, a header section of at most 10 lines, and a row of at most
  // 50 lines with the line under it may follow the last check of a page.
  const long long slack = 10 + 51 + 1;
  std::size_t pageStart = 0;
  long long pageEnds = 0;
  long long captionLines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CheckedLine& line = lines[i];
    const std::string where =
        "line " + std::to_string(i) + " (page starting at line " + std::to_string(pageStart) + ")";
    FUZZ_CHECK(line.pagesCompleted == pageEnds,
               where + ": page-end count " + std::to_string(line.pagesCompleted) +
                   ", page ends written " + std::to_string(pageEnds));
    FUZZ_CHECK(line.linesOnPage == static_cast<long long>(i - pageStart),
               where + ": the page's line count is " + std::to_string(line.linesOnPage));
    // A caption can wrap onto several lines, so its lines are counted and added to the upper
    // limit.
    if (line.kind == LineKind::CAPTION) ++captionLines;
    // A page ends at line i when the next line was written with a higher count; for the last line
    // the final count decides.
    const bool ends = i + 1 < lines.size() ? lines[i + 1].pagesCompleted > pageEnds
                                           : ctx.page.pagesCompleted > pageEnds;
    if (!ends) continue;
    FUZZ_CHECK(i + 1 >= pageStart + endLines, where + ": page end too short");
    const std::size_t first = i + 1 - endLines;
    FUZZ_CHECK(lines[first].empty && (!s.eject || lines[i].eject), where + ": page end lines");
    const long long content = static_cast<long long>(first - pageStart);
    FUZZ_CHECK(content >= s.pageLength, where + ": page ended after " + std::to_string(content) +
                                            " lines, page length " + std::to_string(s.pageLength));
    // At page length 60 a page without a caption may hold up to 122 lines.
    FUZZ_CHECK(content <= s.pageLength + slack + captionLines,
               where + ": page ended only after " + std::to_string(content) + " lines");
    ++pageEnds;
    pageStart = i + 1;
    captionLines = 0;
  }
  // The last page may stay unfinished, but no page end may be counted without its lines.
  FUZZ_CHECK(ctx.page.pagesCompleted == pageEnds, "page ends at the end of the run");
}

bool TrackingLineSource::ReadLine(std::string& line) {
  if (!source_.ReadLine(line)) {
    // Clearing the input line at the end keeps later output from being matched against the last
    // line read.
    sink_.SetCurrentInputLine(std::nullopt);
    return false;
  }
  sink_.SetCurrentInputLine(line);
  return true;
}

}  // namespace fuzz
