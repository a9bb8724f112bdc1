// The input scanner: reads the input once and turns it into tables, in column-count mode
// (a cell per line) or markup mode (HTML-like tags), writing CellRecords into the store
// and handing each complete table to the layout.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/cell_store.h"
#include "common/files.h"
#include "formatter/column_count.h"

namespace formatter {

struct RunContext;

/// Scans ctx.settings.inputFile into ctx.settings.outputFile: opens the input, creates the
/// store and then the output, processes every line, closes everything.
void ScanInput(RunContext& ctx);

struct ScanState;
struct PieceCells;

/// The line scan of one input, fed line by line (column-count and markup lines, cells into
/// the store, each table laid out as it ends).
class LineScan {
 public:
  /// A scan that begins where `start` says (the input's start by default).
  LineScan(RunContext& ctx, common::CellStore& store, const LineScanStart& start = {});
  ~LineScan();
  LineScan(const LineScan&) = delete;
  LineScan& operator=(const LineScan&) = delete;

  /// Scans one line, given without its line end.
  void Line(std::string_view line);
  /// Scans every line left in `input`.
  void Lines(common::LineSource& input);
  /// Ends the input: the pending cell is stored and the table being collected laid out.
  void Finish();
  /// True inside a table in markup, outside a verbatim block: a row tag that follows ends
  /// the pending cell and begins a row, whatever came before.
  bool BetweenRows() const;
  /// Stores the pending cell, as a row tag does.
  void EndCell();
  /// Goes on after rows scanned elsewhere, before a row tag: no cell pending.
  void ResumeBetweenRows();
  /// True in column-count lines with no cell pending: the lines that follow begin cells.
  bool BeforeCountCell() const;
  /// The column of the last cell stored (0: none in this row).
  int Column() const;
  /// Goes on after column-count lines scanned elsewhere, at `at`.
  void ResumeAt(const LineScanStart& at);

 private:
  std::unique_ptr<ScanState> state_;
  bool first_;  // the next line is the input's first
};

/// Rows of a table in markup scanned on a worker thread, as the line scan scans them from
/// a row tag on; reads `ctx` only.
class RowPieceScan {
 public:
  explicit RowPieceScan(RunContext& ctx);
  ~RowPieceScan();
  RowPieceScan(const RowPieceScan&) = delete;
  RowPieceScan& operator=(const RowPieceScan&) = delete;

  /// Scans `lines` (whole lines, the first beginning with a row tag) into `cells`, the last
  /// cell stored; false when they hold more than rows (another tag, a cell out of the
  /// columns): the line scan must scan them.
  bool Scan(std::string_view lines, PieceCells& cells);

 private:
  std::unique_ptr<ScanState> state_;
};

/// The scan on given sources (tests): lines from `input`, cells into `store`, lines to
/// ctx.output, which the caller has set.  `start` tells where in the input `input` begins
/// and the column of the last cell stored before it.
void ScanLines(RunContext& ctx, common::LineSource& input, common::CellStore& store,
               const LineScanStart& start = {});

}  // namespace formatter
