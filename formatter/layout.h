// Column layout: the column count and widths of a table from its cells, the user's column
// adjustments, and the boundary template its border lines are drawn from.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/cell_store.h"
#include "common/text_width.h"
#include "formatter/cell_format.h"

namespace formatter {

struct RunContext;

/// Highest column number of a table.
inline constexpr int MAX_COLUMNS = 20;

/// The layout of the table being written.
struct TableLayout {
  int columnCount = 0;                              ///< highest column holding non-empty text
  std::array<int, MAX_COLUMNS + 1> columnWidths{};  ///< full widths, index 1..columnCount
  int tableWidth = 0;                               ///< sum of the widths
  std::string boundaryTemplate;                     ///< codes 1-5, one per line position

  /// The widest character (cluster) of each column's cells, in UTF-8 mode; else 0.
  std::array<int, MAX_COLUMNS + 1> widestClusters{};
  /// /ALIGNN=D: each column's block of number cells below the header row (index 1..n).
  std::array<DecimalBlock, MAX_COLUMNS + 1> decimalBlocks{};
};

/// Measures the store's cells, computes ctx.layout and runs the row pass; false (nothing
/// written, the previous layout kept) when no cell has text.
bool RenderTable(RunContext& ctx, common::CellStore& store);

/// The text with every TAB expanded to the next stop of 8, per line of the text; in UTF-8
/// mode the stops are counted in display columns.
std::string ExpandTabs(std::string_view text, common::TextMode mode = common::TextMode::BYTES,
                       TextMarks marks = MARKED_TEXT);

/// The measures of a cell text that the layout takes.
struct CellMeasure {
  int widestLine = 0;     ///< the widest line, leading blanks of each line not counted
  int widestCluster = 0;  ///< the widest character (cluster)
};

/// The width of the widest line of a cell text, leading blanks of each line not counted.
int WidestLine(std::string_view text, common::TextMode mode = common::TextMode::BYTES,
               TextMarks marks = MARKED_TEXT);

/// WidestLine together with the widest cluster of the text.
CellMeasure MeasureCell(std::string_view text, common::TextMode mode,
                        TextMarks marks = MARKED_TEXT);

/// The measures of a table's cells that its layout takes, per column (index 1..20).
struct ColumnMeasures {
  std::array<int, MAX_COLUMNS + 1> widest{};           ///< widest line (or number block)
  std::array<int, MAX_COLUMNS + 1> widestClusters{};   ///< widest cluster (UTF-8 mode)
  std::array<DecimalBlock, MAX_COLUMNS + 1> blocks{};  ///< /ALIGNN=D number blocks
};

/// Adds the measures of one stored cell of column `column` (1..20) to `into`, its TABs
/// expanded; `numberCell`: a number there joins the column's block (/ALIGNN=D, below the
/// header row).
void MeasureInto(ColumnMeasures& into, int column, std::string_view text, bool dataText,
                 bool numberCell, common::TextMode mode);

/// Merges measures taken of other cells of the same table into `into`: the result does not
/// depend on how the cells were shared out.
void MergeMeasures(ColumnMeasures& into, const ColumnMeasures& from);

/// The widths of the layout, before adjustments, for `widest` (index 1..n), n columns.
/// Exposed for tests; RenderTable uses it.
void ComputeWidths(RunContext& ctx, const std::array<int, MAX_COLUMNS + 1>& widest, int n);

/// Applies ctx.settings.columnAdjust to the widths of ctx.layout ("+n", "-n", "@n" per
/// column, the rest of the change shared by the columns after the last item); prints the
/// refusal of a "-n" that would leave no text room.
void AdjustColumns(RunContext& ctx);

/// Raises every column to one character of text room (in UTF-8 mode to its widest
/// cluster, from layout.widestClusters), sets the table width (printing the
/// expansion message and raising the page width when it grows) and builds the template.
void FinishLayout(RunContext& ctx);

}  // namespace formatter
