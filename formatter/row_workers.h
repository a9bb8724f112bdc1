// The layout measure and the row pass of a large table on worker threads.  The cells read
// from the store are cut into jobs (of whole rows for the row pass), worked on by several
// threads at once and taken back in order, so the output is byte for byte that of one
// thread and memory stays bounded by the jobs in flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/cell_store.h"
#include "formatter/layout.h"

namespace formatter {

struct RunContext;

/// When and how the work of a table is shared out (tests make the jobs small).
struct WorkerTuning {
  int threads = -1;                       ///< worker threads; -1: one less than the CPUs, at most 8
  std::uint64_t minCells = 16384;         ///< a table of fewer cells stays on one thread
  std::size_t jobTextSize = 32 << 10;     ///< cell text bytes that fill a job
  std::size_t jobOutputSize = 1 << 20;    ///< output bytes a row job holds at most
  std::size_t largestCellSize = 1 << 16;  ///< a table with a longer cell is written on one thread
  bool gatherRows = true;  ///< one thread too writes rows in large pieces (tests compare)
  std::size_t measurePieceSize = 128 << 10;  ///< store bytes a measuring job reads
};

/// The worker threads the table of `cells` cells gets in this run; 0: none.
unsigned WorkersFor(const RunContext& ctx, std::uint64_t cells);

/// True when the row pass may run on workers: no paging, no debug echo, no cell longer
/// than the tuning's largest (`largest`: the longest cell text of the table).
bool RowWorkersFit(const RunContext& ctx, std::size_t largest);

/// What the layout takes from the cells of a table.
struct TableMeasure {
  ColumnMeasures columns;   ///< per column
  int columnCount = 0;      ///< the highest column holding text; 0: no cell has text
  std::size_t largest = 0;  ///< the longest cell text
};

/// Measures the store's cells; after the header row, on `workers` threads (when there are
/// any), each reading its own pieces of the store.
TableMeasure MeasureTable(RunContext& ctx, common::CellStore& store, unsigned workers);

/// The row pass (as RowPass) on `workers` threads; RowWorkersFit must hold.
void RowPassOnWorkers(RunContext& ctx, common::CellStore& store, unsigned workers);

}  // namespace formatter
