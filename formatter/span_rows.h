// Tables with column and row spans: the grid of a table whose cells may cover several
// columns and rows, its layout and its drawing with joined cells and matching junctions.
// A grid without spans is handed to today's store and row pass unchanged.
#pragma once

#include <string>
#include <vector>

#include "common/cell_store.h"

namespace formatter {

struct RunContext;

/// One cell of a grid, anchored at its top left slot.
struct SpanCell {
  int row = 0;            ///< first row, from 0
  int column = 1;         ///< first column, from 1
  int rowSpan = 1;        ///< rows covered, at least 1
  int colSpan = 1;        ///< columns covered, at least 1
  int align = 0;          ///< AlignCode; ALIGN_DEFAULT when the cell names none
  std::string text;       ///< the cell text, its breaks and rules marked as `dataText` says
  bool dataText = false;  ///< a data text (TextMarks DATA_TEXT), else marked (MARKED_TEXT)
};

/// A table as a grid of slots; every cell lies inside it and no two cells share a slot.
struct SpanGrid {
  int rows = 0;                 ///< row count
  int columns = 0;              ///< column count, 1..MAX_COLUMNS
  int headerRows = 1;           ///< rows of the header section, from the first
  std::vector<SpanCell> cells;  ///< in row order, then column order
};

/// True when some cell covers more than one slot or the header has several rows.
bool HasSpans(const SpanGrid& grid);

/// Writes the grid as a table: without spans through `store` and today's row pass, else
/// with joined cells.  Slots that no cell covers are empty cells.
void RenderGrid(RunContext& ctx, common::CellStore& store, SpanGrid& grid);

/// The junction of border lines at one position: the character of a border style where a
/// vertical line `vertical` (the style's text-line bar) meets a rule drawn with `fill`,
/// with lines going up, down, left and right of it.  CP437 bytes.
char JunctionChar(char vertical, char fill, bool up, bool down, bool left, bool right);

}  // namespace formatter
