// The layout measure and the row pass of a large table on worker threads.  The cells read
// from the store are cut into jobs (of whole rows for the row pass), worked on by several
// threads at once and taken back in order, so the output is byte for byte that of one
// thread and memory stays bounded by the jobs in flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/cell_store.h"
#include "formatter/layout.h"

namespace formatter {

struct RunContext;

/// When and how the work of a table is shared out (tests make the jobs small).
struct WorkerTuning {
  int threads = -1;                    ///< worker threads; -1: one less than the CPUs, at most 8
  std::uint64_t minCells = 16384;      ///< a table of fewer cells stays on one thread
  std::size_t jobTextSize = 16 << 10;  ///< store bytes a row job reads at least (whole marks)
  /// Under /UTF8 a row job reads this many times jobTextSize: its rows cost more to place
  /// and write, and fewer hand-offs between the threads pay (the bytes mode keeps smaller
  /// jobs, for its lower peak memory).
  std::size_t utf8JobScale = 2;
  std::size_t jobOutputSize = 1 << 20;    ///< output bytes a row job holds at most
  std::size_t largestCellSize = 1 << 16;  ///< a table with a longer cell is written on one thread
  bool gatherRows = true;  ///< one thread too writes rows in large pieces (tests compare)
  /// Store bytes a measuring job reads at least: from a store mark to the first mark this
  /// far on.
  std::size_t measurePieceSize = 256 << 10;
  /// Store bytes a job of the measure as written reads (whole pieces, at least one).
  std::size_t measureWrittenSize = 256 << 10;
  /// Column-count input files from this size on are scanned on workers.
  std::uint64_t minScanSize = 4 << 20;
  /// Input bytes a scanning job begins with (it ends at the first line that ends a cell).
  std::size_t scanPieceSize = 64 << 10;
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
/// any and they can start), each reading its own pieces of the store.
TableMeasure MeasureTable(RunContext& ctx, common::CellStore& store, unsigned workers);

/// Measures a table's records as the store writes them, while the next ones are collected:
/// the first ones on the collecting thread, the rest, once the table is large enough for
/// workers, on a few worker threads that read them back in large pieces, so that the
/// layout needs no pass over the store of its own.
class MeasureAsWritten final : public common::StoreWatcher {
 public:
  /// Watches nothing yet: `store.Watch(this)` starts it.
  MeasureAsWritten(RunContext& ctx, const common::CellStore& store);
  ~MeasureAsWritten() override;
  MeasureAsWritten(const MeasureAsWritten&) = delete;
  MeasureAsWritten& operator=(const MeasureAsWritten&) = delete;

  void Written(std::uint64_t offset, std::size_t size, std::string_view bytes) override;
  void Cleared() override;
  /// Sets `measure` to the measure of every record of `store` since it was last emptied
  /// (its last writes flushed); false, leaving `measure` alone, when this does not cover
  /// them: another store, taken once already, or settings changed meanwhile.
  bool Take(const common::CellStore& store, TableMeasure& measure);

 private:
  struct Workers;
  void MeasureHere(std::string_view records);
  void SubmitPending();

  RunContext& ctx_;
  const common::CellStore& store_;
  TableMeasure measure_;
  bool covers_ = true;     // measure_ holds every record since the last Clear
  bool headerRow_ = true;  // the records of the first row are being measured
  int previous_ = 0;       // column of the last record, rows cut as the row pass cuts them
  bool started_ = false;   // a record was measured since the last Clear
  bool utf8_ = false;      // the settings the records are measured with
  bool decimal_ = false;
  std::uint64_t pendingOffset_ = 0;  // written pieces not yet handed to the workers
  std::size_t pendingSize_ = 0;
  std::string read_;  // records read back from the store
  std::unique_ptr<Workers> workers_;
  bool noWorkers_ = false;  // no worker thread could start: the rest is measured here
};

/// The row pass (as RowPass) on `workers` threads; RowWorkersFit must hold.  False, nothing
/// done, when no worker thread can start.
bool RowPassOnWorkers(RunContext& ctx, common::CellStore& store, unsigned workers);

}  // namespace formatter
