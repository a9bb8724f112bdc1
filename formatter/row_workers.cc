#include "formatter/row_workers.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "common/early_end.h"
#include "common/ordered_workers.h"
#include "common/strings.h"
#include "formatter/output.h"
#include "formatter/rows.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// The most worker threads a table gets: beyond them the writing thread is the bottleneck.
constexpr unsigned kMostWorkers = 8;
// A job holds at most this many cells, however short.
constexpr std::size_t kMostJobCells = 8192;
// A recycled job whose buffers grew beyond this many times their usual size gives the room back.
constexpr std::size_t kKeptRoomFactor = 4;

// Cells of one job, their texts back to back.
struct CellSlice {
  std::size_t offset = 0;
  std::size_t size = 0;
  int column = 0;
  int align = 0;
  bool dataText = false;
  bool rowStart = false;  // the cell begins a row
};

struct JobCells {
  std::string texts;
  std::vector<CellSlice> cells;

  void Add(std::string_view text, int column, int align, bool dataText, bool rowStart) {
    cells.push_back({texts.size(), text.size(), column, align, dataText, rowStart});
    texts.append(text);
  }
  std::string_view Text(const CellSlice& cell) const {
    return std::string_view(texts).substr(cell.offset, cell.size);
  }
  bool Full(const WorkerTuning& tuning) const {
    return texts.size() >= tuning.jobTextSize || cells.size() >= kMostJobCells;
  }
  void Reset(const WorkerTuning& tuning) {
    common::ClearKeepingRoom(texts, kKeptRoomFactor * tuning.jobTextSize);
    cells.clear();
  }
};

struct RowJob {
  JobCells cells;
  bool endsTable = false;     // the job's last row is the table's last row
  std::string output;         // the rendered rows, line ends included
  std::size_t lines = 0;      // lines in `output`
  std::size_t cellsDone = 0;  // cells whose rows are in `output`; the taker renders the rest
};

// The end of the row that begins at cell `from`.
std::size_t RowEnd(const std::vector<CellSlice>& cells, std::size_t from) {
  std::size_t end = from + 1;
  while (end < cells.size() && !cells[end].rowStart) ++end;
  return end;
}

void LoadRow(const JobCells& job, std::size_t from, std::size_t end, RowCells& row,
             common::TextMode mode) {
  ClearRowCells(row);
  row.dataTexts.fill(false);
  for (std::size_t i = from; i < end; ++i) {
    const CellSlice& cell = job.cells[i];
    SetRowCell(row, cell.column, job.Text(cell), cell.align, cell.dataText, mode);
  }
  row.headerRow = false;
}

struct RowRenderer {
  const Settings& settings;
  const TableLayout& layout;
  const WorkerTuning& tuning;
  common::TextMode mode;
  std::size_t margin;

  // Renders the job's rows into its output until the output would grow past the tuning's
  // size; the taker writes the rest on its own thread.
  void Render(RowJob& job, RowCells& row) const {
    job.output.clear();
    job.lines = 0;
    const std::vector<CellSlice>& cells = job.cells.cells;
    std::size_t from = 0;
    while (from < cells.size()) {
      const std::size_t end = RowEnd(cells, from);
      LoadRow(job.cells, from, end, row, mode);
      if (job.output.size() + RowOutputBound(row, layout, margin) > tuning.jobOutputSize) break;
      row.lastRow = job.endsTable && end == cells.size();
      job.lines += AppendRowText(settings, layout, row, margin, job.output);
      from = end;
    }
    job.cellsDone = from;
  }
};

}  // namespace

unsigned WorkersFor(const RunContext& ctx, std::uint64_t cells) {
  const WorkerTuning& tuning = ctx.workerTuning;
  if (cells < tuning.minCells || tuning.threads == 0) return 0;
  if (tuning.threads > 0) return static_cast<unsigned>(tuning.threads);
  return common::WorkerCountFor(kMostWorkers);
}

bool RowWorkersFit(const RunContext& ctx, std::size_t largest) {
  return ctx.settings.pageLength <= 0 && !ctx.settings.debug &&
         largest <= ctx.workerTuning.largestCellSize;
}

namespace {

// Adds one stored record to the measures, as the layout counts it.
void MeasureRecord(TableMeasure& into, const common::CellRecord& record, std::string_view text,
                   bool numberCell, common::TextMode mode) {
  const int c = record.column;
  if (c < 1 || c > MAX_COLUMNS || text.empty()) return;
  into.columnCount = std::max(into.columnCount, c);
  into.largest = std::max(into.largest, text.size());
  MeasureInto(into.columns, c, text, record.dataText, numberCell, mode);
}

void MergeTableMeasure(TableMeasure& into, const TableMeasure& from) {
  MergeMeasures(into.columns, from.columns);
  into.columnCount = std::max(into.columnCount, from.columnCount);
  into.largest = std::max(into.largest, from.largest);
}

// A piece of the store, read and measured by a worker.
struct PieceJob {
  std::uint64_t offset = 0;
  std::size_t size = 0;
  std::string bytes;
  TableMeasure measure;
};

// Reads a piece of the store and measures its records, all of them after the header row.
void MeasurePiece(PieceJob& job, const common::CellStore& store, bool decimal,
                  common::TextMode mode) {
  job.measure = TableMeasure();
  store.ReadPiece(job.offset, job.size, job.bytes);
  const bool whole = common::CellStore::ForEachRecord(
      job.bytes, [&job, decimal, mode](const common::CellRecord& r, std::string_view t) {
        MeasureRecord(job.measure, r, t, decimal, mode);
      });
  if (!whole) common::FailIo("read", store.Directory(), EIO);
}

// The most workers of the measure as written: it runs beside the collecting thread, which
// more threads would slow down.
constexpr unsigned kMostWrittenMeasureWorkers = 4;

// Pieces of a table measured on workers, each reading its own piece of the store, and
// merged in order into `into`.
struct PieceMeasurers {
  PieceMeasurers(unsigned count, const common::CellStore& store, bool decimal,
                 common::TextMode mode, TableMeasure& into)
      : pool(
            count,
            [&store, decimal, mode](PieceJob& job, unsigned) {
              MeasurePiece(job, store, decimal, mode);
            },
            [&into](PieceJob& job) { MergeTableMeasure(into, job.measure); }) {}

  // Measures the store's bytes [offset, offset + size), whole records.
  void Submit(std::uint64_t offset, std::size_t size) {
    job.offset = offset;
    job.size = size;
    pool.Submit(job);
  }

  common::OrderedWorkers<PieceJob> pool;
  PieceJob job;
};

}  // namespace

TableMeasure MeasureTable(RunContext& ctx, common::CellStore& store, unsigned workers) {
  const common::TextMode mode =
      ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
  const bool decimal = ctx.settings.alignNumeric == ALIGN_DECIMAL;
  TableMeasure measure;
  // The header row is measured here: its cells join no number block.  The rest of the
  // table, on workers when there are any.
  bool headerRow = true;
  int previous = 0;  // column of the last record, rows cut as the row pass cuts them
  common::CellRecord record;
  std::string_view text;
  store.Rewind();
  std::uint64_t position = store.Position();
  while (store.NextView(record, text)) {
    CheckEscape(ctx);
    const int c = record.column;
    if (c >= 1 && c <= MAX_COLUMNS) {
      if (previous > 0 && StartsRow(c, previous)) headerRow = false;
      previous = c;
      if (!headerRow && workers > 0) break;
    }
    MeasureRecord(measure, record, text, decimal && !headerRow, mode);
    position = store.Position();
  }
  if (headerRow || workers == 0) return measure;

  // From `position` (the first record of the second row) on, in pieces that begin with a
  // record, each read by the worker that measures it.
  const WorkerTuning& tuning = ctx.workerTuning;
  const std::uint64_t end = store.Size();
  PieceMeasurers measurers(workers, store, decimal, mode, measure);
  const std::vector<std::uint64_t>& starts = store.PieceStarts();
  auto next = std::upper_bound(starts.begin(), starts.end(), position);
  while (position < end) {
    CheckEscape(ctx);
    std::uint64_t stop = end;
    while (next != starts.end()) {
      const std::uint64_t start = *next++;
      if (start - position >= tuning.measurePieceSize) {
        stop = start;
        break;
      }
    }
    measurers.Submit(position, static_cast<std::size_t>(stop - position));
    position = stop;
  }
  measurers.pool.Finish();
  return measure;
}

// The pieces of a large table, measured on workers and merged in order.
struct MeasureAsWritten::Workers : PieceMeasurers {
  using PieceMeasurers::PieceMeasurers;
};

MeasureAsWritten::MeasureAsWritten(RunContext& ctx, const common::CellStore& store)
    : ctx_(ctx), store_(store) {}

MeasureAsWritten::~MeasureAsWritten() = default;

void MeasureAsWritten::Written(std::uint64_t offset, std::size_t size, std::string_view bytes) {
  if (!covers_) return;
  if (!started_) {
    started_ = true;
    utf8_ = ctx_.settings.utf8;
    decimal_ = ctx_.settings.alignNumeric == ALIGN_DECIMAL;
  }
  if (!headerRow_ && workers_ == nullptr) {
    const unsigned count = std::min(WorkersFor(ctx_, store_.Count()), kMostWrittenMeasureWorkers);
    if (count > 0) {
      workers_ = std::make_unique<Workers>(count, store_, decimal_,
                                           utf8_ ? common::TextMode::UTF8 : common::TextMode::BYTES,
                                           measure_);
    }
  }
  if (workers_ != nullptr) {
    // Pieces follow each other in the file: they are handed out in large runs.
    if (pendingSize_ == 0) pendingOffset_ = offset;
    pendingSize_ += size;
    if (pendingSize_ >= ctx_.workerTuning.measureWrittenSize) SubmitPending();
    return;
  }
  if (bytes.empty()) {
    store_.ReadPiece(offset, size, read_);
    bytes = read_;
  }
  MeasureHere(bytes);
}

void MeasureAsWritten::SubmitPending() {
  if (pendingSize_ == 0) return;
  const std::size_t size = std::exchange(pendingSize_, 0);
  workers_->Submit(pendingOffset_, size);
}

void MeasureAsWritten::MeasureHere(std::string_view records) {
  const common::TextMode mode = utf8_ ? common::TextMode::UTF8 : common::TextMode::BYTES;
  const bool whole = common::CellStore::ForEachRecord(
      records, [this, mode](const common::CellRecord& record, std::string_view text) {
        // The header row's cells join no number block.
        const int c = record.column;
        if (c >= 1 && c <= MAX_COLUMNS) {
          if (previous_ > 0 && StartsRow(c, previous_)) headerRow_ = false;
          previous_ = c;
        }
        MeasureRecord(measure_, record, text, decimal_ && !headerRow_, mode);
      });
  if (!whole) common::FailIo("read", store_.Directory(), EIO);
}

void MeasureAsWritten::Cleared() {
  workers_.reset();
  measure_ = TableMeasure();
  covers_ = true;
  headerRow_ = true;
  previous_ = 0;
  started_ = false;
  pendingSize_ = 0;
}

bool MeasureAsWritten::Take(const common::CellStore& store, TableMeasure& measure) {
  if (&store != &store_ || !covers_) return false;
  covers_ = false;
  if (workers_ != nullptr) {
    SubmitPending();
    workers_->pool.Finish();
    workers_.reset();
  }
  if (started_ &&
      (utf8_ != ctx_.settings.utf8 || decimal_ != (ctx_.settings.alignNumeric == ALIGN_DECIMAL))) {
    return false;
  }
  measure = measure_;
  return true;
}

void RowPassOnWorkers(RunContext& ctx, common::CellStore& store, unsigned workers) {
  RowCells& row = ctx.row;
  row.headerRow = true;
  row.lastRow = false;
  StartTableState(ctx);
  const WorkerTuning& tuning = ctx.workerTuning;
  const common::TextMode mode =
      ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
  const std::size_t margin = CentreMargin(ctx.settings, ctx.layout);
  const RowRenderer renderer{ctx.settings, ctx.layout, tuning, mode, margin};

  // Each worker's row, its border lines drawn once.
  std::vector<RowCells> rows(workers);
  // The jobs are written on the taking thread, which alone touches the output, the page
  // counts and ctx.row from the first job on.
  const auto take = [&ctx, mode](RowJob& job) {
    if (ctx.output != nullptr) ctx.output->Write(job.output);
    ctx.page.linesOnPage += static_cast<long long>(job.lines);
    const std::vector<CellSlice>& cells = job.cells.cells;
    for (std::size_t from = job.cellsDone; from < cells.size();) {
      const std::size_t end = RowEnd(cells, from);
      LoadRow(job.cells, from, end, ctx.row, mode);
      ctx.row.lastRow = job.endsTable && end == cells.size();
      RenderRow(ctx);
      from = end;
    }
  };
  common::OrderedWorkers<RowJob> pool(
      workers,
      [&renderer, &rows](RowJob& job, unsigned worker) { renderer.Render(job, rows[worker]); },
      take);
  RowJob job;
  const auto submit = [&] {
    pool.Submit(job);
    job.cells.Reset(tuning);
    common::ClearKeepingRoom(job.output, kKeptRoomFactor * tuning.jobOutputSize);
    job.endsTable = false;
  };

  bool header = true;  // the first row is collected here and written at once
  bool open = false;
  ForEachRowCell(store,
                 [&](const common::CellRecord& record, std::string_view text, bool startsRow) {
                   CheckEscape(ctx);
                   if (header) {
                     if (!startsRow || !open) {
                       if (startsRow) {
                         open = true;
                         ClearRowCells(row);
                       }
                       SetRowCell(row, record.column, text, record.align, record.dataText, mode);
                       return;
                     }
                     RenderRow(ctx);
                     header = false;
                   }
                   if (startsRow && job.cells.Full(tuning)) submit();
                   job.cells.Add(text, record.column, record.align, record.dataText, startsRow);
                 });
  if (header) {
    row.lastRow = true;
    if (open) RenderRow(ctx);
  } else {
    job.endsTable = true;
    submit();
    pool.Finish();
  }
  ReleaseRowCells(row);
}

}  // namespace formatter
