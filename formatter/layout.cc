/*
 * Turns the measures of a table's cells into column widths and the border template, then starts
 * the row pass. RenderTable drives the sequence: the measures come first, ComputeWidths sets base
 * widths, AdjustColumns changes them by the user's items, and FinishLayout enforces the minimum
 * widths and totals them. These steps pass their state through ctx.layout, so their order matters.
 * Measuring expands TABs before it trims and takes line widths, and results for a column combine
 * by maximum.
 */
#include "formatter/layout.h"

#include <algorithm>
#include <cstddef>

#include "common/platform_services.h"
#include "common/strings.h"
#include "formatter/row_workers.h"
#include "formatter/rows.h"
#include "formatter/run_context.h"
#include "formatter/settings.h"

namespace formatter {
namespace {

constexpr std::string_view ADJUST_INDICATORS = "+-@";

// Adjustment values beyond 16 bits are refused by option parsing; the clamp only keeps the
// width arithmetic far from overflow whatever reaches here.
constexpr long long MAX_ADJUST = 32767;

// An exact half goes to the even neighbour: 45 / 2 = 22.5 gives 22, 35 / 2 = 17.5 gives 18. The
// divisor must not be 0; the callers rule that out first.
long long RoundedQuotient(long long dividend, long long divisor) {
  return static_cast<long long>(
      common::RoundHalfEven(static_cast<double>(dividend) / static_cast<double>(divisor)));
}

// The widest full width of column `c` that leaves no room for text: 2B + 1, one more for
// column 1.
int NoTextRoom(int c, int buffer) {
  return 2 * buffer + 1 + (c == 1 ? 1 : 0);
}

int ClampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, -(1LL << 30), 1LL << 30));
}

}  // namespace

std::string ExpandTabs(std::string_view text, common::TextMode mode, TextMarks marks) {
  if (text.find('\t') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t column = 0;  // characters of the current line written so far
  if (mode == common::TextMode::UTF8) {
    // A TAB and the mark are controls: clusters of their own.
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t end = common::ClusterEnd(text, i, mode);
      const std::string_view cluster = text.substr(i, end - i);
      i = end;
      if (cluster == "\t") {
        // From 1 to 8 blanks: at column 2 the TAB adds 6, at column 8 a full 8.
        std::size_t blanks = 8 - column % 8;
        out.append(blanks, ' ');
        column += blanks;
      } else {
        out.append(cluster);
        // The mark stays in the text but takes no column, so the next line's stops count from 0
        // again.
        column =
            cluster.front() == marks.lineBreak ? 0 : column + common::ClusterWidth(cluster, mode);
      }
    }
    return out;
  }
  for (char ch : text) {
    if (ch == '\t') {
      std::size_t blanks = 8 - column % 8;
      out.append(blanks, ' ');
      column += blanks;
    } else {
      out.push_back(ch);
      column = ch == marks.lineBreak ? 0 : column + 1;
    }
  }
  return out;
}

int WidestLine(std::string_view text, common::TextMode mode, TextMarks marks) {
  if (mode == common::TextMode::UTF8) return MeasureCell(text, mode, marks).widestLine;
  // Blanks at both ends of the text go first; after that only the leading blanks of each later
  // line go, so blanks before a break still count.
  text = common::TrimBlanks(text);
  std::size_t widest = 0;
  for (;;) {
    std::size_t mark = text.find(marks.lineBreak);
    if (mark == std::string_view::npos) break;
    widest = std::max(widest, common::TextWidth(text.substr(0, mark)));
    text = common::TrimLeading(text.substr(mark + 1));
  }
  widest = std::max(widest, common::TextWidth(text));
  return ClampToInt(static_cast<long long>(widest));
}

CellMeasure MeasureCell(std::string_view text, common::TextMode mode, TextMarks marks) {
  text = common::TrimBlanks(text);
  std::size_t widest = 0;
  std::size_t widestCluster = 0;
  for (;;) {
    const std::size_t mark = text.find(marks.lineBreak);
    const common::TextMeasure m = common::MeasureText(text.substr(0, mark), mode);
    widest = std::max(widest, m.width);
    widestCluster = std::max(widestCluster, m.widestCluster);
    if (mark == std::string_view::npos) break;
    text = common::TrimLeading(text.substr(mark + 1));
  }
  return {ClampToInt(static_cast<long long>(widest)),
          ClampToInt(static_cast<long long>(widestCluster))};
}

// Columns whose natural width is below the average keep it; the others split what remains equally,
// none going past its natural width. For widest lines of 100, 100 and 100 with width 80 and buffer
// 1, the natural widths are 104, 103 and 103, the average and the share are both 27, and the last
// column gives back the 1 too many: 27, 27, 26.
void ComputeWidths(RunContext& ctx, const std::array<int, MAX_COLUMNS + 1>& widest, int n) {
  TableLayout& layout = ctx.layout;
  const long long buffer = std::max(ctx.settings.buffer, 0);
  const long long requested = ctx.settings.width;
  n = std::clamp(n, 0, MAX_COLUMNS);
  layout.columnCount = n;
  layout.columnWidths.fill(0);
  if (n == 0) return;
  const long long average = RoundedQuotient(requested, n);

  std::array<long long, MAX_COLUMNS + 1> natural{};
  std::array<bool, MAX_COLUMNS + 1> wide{};
  long long narrowTotal = 0;
  long long wideCount = 0;
  for (int c = 1; c <= n; ++c) {
    natural[c] = widest[c] + 2 * buffer + 1 + (c == 1 ? 1 : 0);
    if (natural[c] < average) {
      layout.columnWidths[c] = ClampToInt(natural[c]);
      narrowTotal += natural[c];
    } else {
      wide[c] = true;
      ++wideCount;
    }
  }
  const long long share = wideCount > 0 ? RoundedQuotient(requested - narrowTotal, wideCount) : 0;

  long long leftover = requested;
  for (int c = 1; c <= n; ++c) {
    if (wide[c]) layout.columnWidths[c] = ClampToInt(std::min(natural[c], share));
    leftover -= layout.columnWidths[c];
  }
  // A negative leftover is overshoot from rounding and narrows the last column; 1 to 3 spare
  // positions widen it, and 4 or more leave the table narrower than asked.
  if (leftover <= 3) layout.columnWidths[n] = ClampToInt(layout.columnWidths[n] + leftover);
}

// Reads one item per column from the left and sums the net change, which the columns without an
// item then absorb. With widths 14, 33, 33 and "@20+5" the change is 6 + 5 = 11, so column 3 drops
// to 22.
void AdjustColumns(RunContext& ctx) {
  std::string_view rest = ctx.settings.columnAdjust;
  if (rest.empty()) return;
  TableLayout& layout = ctx.layout;
  const int n = layout.columnCount;
  const int buffer = std::max(ctx.settings.buffer, 0);
  int items = 0;
  long long change = 0;
  while (!rest.empty()) {
    const char sign = rest.front();
    rest.remove_prefix(1);
    // A sign right after the indicator belongs to the value, so the search starts one on.
    std::size_t end = rest.empty() ? 0 : rest.find_first_of(ADJUST_INDICATORS, 1);
    if (end == std::string_view::npos) end = rest.size();
    const long long value =
        std::clamp(common::NumberValue(rest.substr(0, end)), -MAX_ADJUST, MAX_ADJUST);
    rest.remove_prefix(end);
    const int c = ++items;
    // Items past the last column still count, which makes the check after the loop return.
    if (c > n) continue;
    long long width = layout.columnWidths[c];
    if (sign == '-') {
      // With buffer 1, column 2 at width 8 refuses 5, as the 3 positions left hold no text, and
      // takes 4. A refused item adds nothing to the change but still uses up its column.
      if (width - value <= NoTextRoom(c, buffer)) {
        ctx.console.PrintLine("Specification for column " + common::IntToText(c) +
                              " results in too small of a column; ignoring");
        continue;
      }
      width -= value;
      change -= value;
    } else if (sign == '+') {
      width += value;
      change += value;
    } else if (sign == '@') {
      change += value - width;
      // No lower bound is applied here; FinishLayout raises a width that is too small.
      width = value;
    }
    layout.columnWidths[c] = ClampToInt(width);
  }
  // Past this point `n - items` is at least 1, so the divisor below is not 0.
  if (items >= n) return;
  const long long correction = RoundedQuotient(change, n - items);
  // At least one item was read, so column 1 is not among the columns below and the floor needs no
  // extra position for it.
  const long long floor = 2LL * buffer + 2;
  for (int c = items + 1; c <= n; ++c) {
    layout.columnWidths[c] = ClampToInt(std::max(layout.columnWidths[c] - correction, floor));
  }
}

void FinishLayout(RunContext& ctx) {
  TableLayout& layout = ctx.layout;
  Settings& settings = ctx.settings;
  const int n = layout.columnCount;
  const int buffer = std::max(settings.buffer, 0);
  long long total = 0;
  for (int c = 1; c <= n; ++c) {
    // A column always keeps room for its widest character, so every cell can be printed.
    const int character = std::max(layout.widestClusters[c], 1);
    // The widest clusters must be set before this runs; a 0 there counts as one character.
    layout.columnWidths[c] = std::max(layout.columnWidths[c], NoTextRoom(c, buffer) + character);
    total += layout.columnWidths[c];
  }
  // Only the page width setting is raised; settings.width keeps its value even when the message
  // gives a larger one.
  if (total > settings.width) {
    if (total > settings.pageWidth) {
      ctx.console.PrintLine("/WIDTH= and /PAGEW= settings both expanded to " +
                            common::IntToText(total) + ".");
      settings.pageWidth = ClampToInt(total);
    } else {
      ctx.console.PrintLine("Had to expand /WIDTH= specification to /WIDTH=" +
                            common::IntToText(total));
    }
  }
  layout.tableWidth = ClampToInt(total);

  layout.boundaryTemplate.assign(static_cast<std::size_t>(layout.tableWidth), '\x02');
  if (n == 0) return;
  layout.boundaryTemplate[0] = '\x01';
  std::size_t edge = 0;
  for (int c = 1; c <= n; ++c) {
    edge += static_cast<std::size_t>(layout.columnWidths[c]);
    if (edge > layout.boundaryTemplate.size()) break;  // only when the total was clamped
    // The last column is tested first, so a single column ends in 5, not 3. Widths 14, 33, 33 put
    // the codes 3, 4 and 5 at indexes 13, 46 and 79.
    layout.boundaryTemplate[edge - 1] = c == n ? '\x05' : c == 1 ? '\x03' : '\x04';
  }
}

void MeasureInto(ColumnMeasures& into, int column, std::string_view text, bool dataText,
                 bool numberCell, common::TextMode mode) {
  const std::size_t c = static_cast<std::size_t>(column);
  const TextMarks marks = MarksOf(dataText);
  // Measured as the row pass writes it: TABs expanded (a number's TAB turns into blanks).
  std::string expanded;
  // Most texts hold neither a TAB nor a break: one search tells, and such a text in bytes
  // mode is as wide as it is long, trimmed.
  const std::size_t stop = common::SpanWithout(text, '\t', marks.lineBreak, marks.lineBreak);
  const bool oneLine = stop == text.size();
  // No TAB can precede `stop`, so the search goes on from there.
  if (!oneLine && text.find('\t', stop) != std::string_view::npos) {
    expanded = ExpandTabs(text, mode, marks);
    text = expanded;
  }
  if (mode == common::TextMode::BYTES && oneLine) {
    into.widest[c] = std::max(into.widest[c],
                              ClampToInt(static_cast<long long>(common::TrimBlanks(text).size())));
  } else if (mode == common::TextMode::UTF8) {
    const CellMeasure m = MeasureCell(text, mode, marks);
    into.widest[c] = std::max(into.widest[c], m.widestLine);
    into.widestClusters[c] = std::max(into.widestClusters[c], m.widestCluster);
  } else {
    into.widest[c] = std::max(into.widest[c], WidestLine(text, mode, marks));
  }
  if (numberCell) {
    const std::string_view number = NumberCell(text, marks);
    if (!number.empty()) {
      WidenBlock(into.blocks[c], number);
      into.widest[c] =
          std::max(into.widest[c], ClampToInt(static_cast<long long>(into.blocks[c].Width())));
    }
  }
}

void MergeMeasures(ColumnMeasures& into, const ColumnMeasures& from) {
  for (std::size_t c = 1; c <= MAX_COLUMNS; ++c) {
    // The blocks merge before the widths because the merged block's width enters the maximum.
    DecimalBlock& block = into.blocks[c];
    block.integerWidth = std::max(block.integerWidth, from.blocks[c].integerWidth);
    block.restWidth = std::max(block.restWidth, from.blocks[c].restWidth);
    // A block widened by both parts can be wider than either part's widest line.
    into.widest[c] = std::max(
        {into.widest[c], from.widest[c], ClampToInt(static_cast<long long>(block.Width()))});
    into.widestClusters[c] = std::max(into.widestClusters[c], from.widestClusters[c]);
  }
}

bool RenderTable(RunContext& ctx, common::CellStore& store) {
  const unsigned workers = WorkersFor(ctx, store.Count());
  store.Rewind();  // the last records reach the store's watcher
  TableMeasure measure;
  // Measures already taken are used when Take gives them; otherwise the cells are measured now.
  if (ctx.measuring == nullptr || !ctx.measuring->Take(store, measure)) {
    measure = MeasureTable(ctx, store, workers);
  }
  ctx.layout.widestClusters = measure.columns.widestClusters;
  if (measure.columnCount == 0) return false;
  ctx.layout.decimalBlocks = measure.columns.blocks;

  ComputeWidths(ctx, measure.columns.widest, measure.columnCount);
  AdjustColumns(ctx);
  FinishLayout(ctx);
  // Having no workers, rows that do not fit them, or a worker pass that returns false leads to the
  // plain RowPass.
  if (workers == 0 || !RowWorkersFit(ctx, measure.largest) ||
      !RowPassOnWorkers(ctx, store, workers)) {
    RowPass(ctx, store);
  }
  return true;
}

}  // namespace formatter
