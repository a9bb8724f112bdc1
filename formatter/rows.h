// Row rendering and borders: groups the stored cells into rows, writes each row's lines
// and the line under it, and draws border lines from the boundary template.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/cell_store.h"
#include "common/text_width.h"
#include "formatter/layout.h"
#include "formatter/settings.h"

namespace formatter {

struct RunContext;

/// The kind of a border line.
enum BorderLineKind : int {
  LINE_TOP = 1,
  LINE_TEXT = 2,
  LINE_HEADER_SEPARATOR = 3,
  LINE_ROW_SEPARATOR = 4,
  LINE_BOTTOM = 5,
};

/// Five strings of 20 CP437 bytes, one per line kind (index 1..5): four border sets of five
/// characters each (text at 1, single at 6, double at 11, blanks at 16).
extern const std::array<std::string_view, 6> BORDER_STRINGS;

/// The border lines of one layout in one style, drawn once and reused row after row.
struct BorderLines {
  std::string boundaryTemplate;          ///< the template they were drawn from
  int borderSetStart = 0;                ///< the style they were drawn in; 0 = none drawn yet
  std::array<std::string, 6> lines;      ///< by BorderLineKind (index 1..5)
  std::array<std::string, 6> utf8Lines;  ///< the lines in UTF-8 (UTF-8 mode only)
  std::vector<std::string> textPieces;   ///< UTF-8 text line between the cell areas
  std::string framedText;        ///< the text line after a margin and with a line end (bytes)
  std::size_t framedMargin = 0;  ///< the margin of framedText
  std::string_view framedEnd;    ///< the line end of framedText
};

/// The row being collected and written.
struct RowCells {
  std::array<std::string, MAX_COLUMNS + 1> texts;      ///< cell text per column (tabs expanded)
  std::array<std::string_view, MAX_COLUMNS + 1> rest;  ///< what is left of each text to print
  std::array<int, MAX_COLUMNS + 1> codes{};            ///< AlignCode per column; 0 = no cell
  std::array<bool, MAX_COLUMNS + 1> dataTexts{};       ///< per column: the text is a data text
  bool headerRow = false;                              ///< the table's first row is being written
  bool lastRow = false;                                ///< the table's last row is being written
  BorderLines borders;                                 ///< border lines of the table being written
  std::string line;  ///< the text line being built (its room reused line after line)
  // What writing the row works out per column (1..n), kept here so that no row clears it.
  std::array<std::string_view, MAX_COLUMNS + 1> numbers;  ///< the cells of /ALIGNN=D blocks
  std::array<std::size_t, MAX_COLUMNS + 1> rooms{};       ///< text room
  std::array<std::size_t, MAX_COLUMNS + 1> starts{};      ///< 0-based start in a text line
  std::array<bool, MAX_COLUMNS + 1> plain{};              ///< the text holds no mark (bytes mode)
  int used = 0;  ///< the highest column set since the row was cleared
};

/// Reads the store again (the layout measure read it first, unless it was measured as
/// written) and writes the table row by row.
void RowPass(RunContext& ctx, common::CellStore& store);

/// True when a record of column `column` (1..20) begins a row after one of column
/// `previous`: column 1, or a column left of the one before; every pass cuts rows so.
inline bool StartsRow(int column, int previous) {
  return column == 1 || column < previous;
}

/// Reads the store from its first record and calls `visit(record, text, startsRow)` for
/// each record of a column 1..20 (the others are skipped), `text` viewing its text until
/// the next record; `startsRow`: the record begins a row (column 1, or a column left of the
/// one before), as every pass cuts rows.
template <class Visit>
void ForEachRowCell(common::CellStore& store, Visit&& visit) {
  int previous = MAX_COLUMNS + 1;
  common::CellRecord record;
  std::string_view text;
  store.Rewind();
  while (store.NextView(record, text)) {
    const int c = record.column;
    if (c < 1 || c > MAX_COLUMNS) continue;
    const bool startsRow = StartsRow(c, previous);
    previous = c;
    visit(record, text, startsRow);
  }
}

/// Empties every cell of the row (a new row begins).
void ClearRowCells(RowCells& row);
/// Empties the row and gives back the room of its texts (the table is written).
void ReleaseRowCells(RowCells& row);
/// Puts a stored cell into column `column` of the row, its TABs expanded.
void SetRowCell(RowCells& row, int column, std::string_view text, int align, bool dataText,
                common::TextMode mode);

/// The most output bytes the row in `row` can write, lines centred by `margin` blanks:
/// every line of a cell takes at least one byte of its text, and a line holds at most three
/// bytes a column (a box-drawing character in UTF-8) plus the cell bytes it shows.
std::size_t RowOutputBound(const RowCells& row, const TableLayout& layout, std::size_t margin);

/// Writes the row in `row` with the line under it as RenderRow does without paging or
/// debug echo: each line appended to `out` after `margin` blanks and with its line end;
/// then clears the cell codes.  Returns the lines written.  Touches nothing but its
/// arguments, so rows can be rendered on several threads at once.
std::size_t AppendRowText(const Settings& settings, const TableLayout& layout, RowCells& row,
                          std::size_t margin, std::string& out);

/// Writes the row in ctx.row with the line under it, then clears the cell codes.
void RenderRow(RunContext& ctx);

/// A line of table-width characters drawn from the boundary template in the style of
/// `borderSetStart` for `kind`; in UTF-8 mode as the box-drawing characters in UTF-8.
std::string BorderLine(const TableLayout& layout, int borderSetStart, BorderLineKind kind,
                       common::TextMode mode = common::TextMode::BYTES);

/// BorderLine from `cache`, drawn again only when the layout's template or the style
/// differs from the one the cache was drawn for.
const std::string& CachedBorderLine(BorderLines& cache, const TableLayout& layout,
                                    int borderSetStart, BorderLineKind kind,
                                    common::TextMode mode = common::TextMode::BYTES);

}  // namespace formatter
