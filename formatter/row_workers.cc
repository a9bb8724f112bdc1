#include "formatter/row_workers.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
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
// A recycled job whose buffers grew beyond this many times their usual size gives the room back.
constexpr std::size_t kKeptRoomFactor = 4;

// The cells of a job's rows, viewed in the store bytes it read.
struct CellSlice {
  std::size_t offset = 0;
  std::size_t size = 0;
  int column = 0;
  int align = 0;
  bool dataText = false;
  bool rowStart = false;  // the cell begins a row
};

struct JobCells {
  std::string texts;  // the store bytes read, records whole
  std::vector<CellSlice> cells;

  std::string_view Text(const CellSlice& cell) const {
    return std::string_view(texts).substr(cell.offset, cell.size);
  }
  void Reset(const WorkerTuning& tuning) {
    common::ClearKeepingRoom(texts, kKeptRoomFactor * tuning.jobTextSize);
    cells.clear();
  }
};

// The rows that begin in the store bytes [begin, end): a worker reads them, on past `end`
// to the last record of the last row, and renders them.
struct RowJob {
  std::uint64_t begin = 0;  // a record's offset
  std::uint64_t end = 0;    // a record's offset, or the store's end
  int previous = 0;         // column of the last record of a table column before `begin`
  JobCells cells;
  bool endsTable = false;     // the job's last row is the table's last row
  std::string output;         // the rendered rows, line ends included
  std::size_t lines = 0;      // lines in `output`
  std::size_t cellsDone = 0;  // cells whose rows are in `output`; the taker renders the rest
};

// The first mark from mark `next` on that lies at least `size` bytes past `from`, `next`
// moved past it; when there is none, the store's end.
common::RecordMark JobEnd(const common::CellStore& store, std::size_t& next, std::uint64_t from,
                          std::size_t size) {
  while (next < store.MarkCount()) {
    const common::RecordMark mark = store.Mark(next++);
    if (mark.offset - from >= size) return mark;
  }
  return {store.Size(), 0};
}

// What StartsRow compares a row's first record with: MAX_COLUMNS + 1 before any record.
int PreviousColumn(const common::RecordMark& mark) {
  return mark.previousColumn == 0 ? MAX_COLUMNS + 1 : mark.previousColumn;
}

// A stretch between marks longer than this many jobs is cut into jobs where it is handed
// out (a store past its most marks is marked once a write buffer).
constexpr std::size_t kLongStretch = 4;

// Reads the store's records [begin, end) (`previous`: the column before them, as
// StartsRow takes it) into `bytes` and calls `submit(from, to, before)` for jobs of at
// least `size` bytes of whole records, `before` the column before each.
template <class Submit>
void CutStretch(const common::CellStore& store, std::uint64_t begin, std::uint64_t end,
                int previous, std::size_t size, std::string& bytes, Submit&& submit) {
  store.ReadPiece(begin, static_cast<std::size_t>(end - begin), bytes);
  std::uint64_t from = begin;
  int before = previous;
  const bool whole = common::CellStore::ForEachRecord(
      bytes, [&](const common::CellRecord& record, std::string_view text) {
        const std::uint64_t at = begin + static_cast<std::uint64_t>(text.data() - bytes.data()) -
                                 common::CELL_RECORD_HEADER;
        if (at - from >= size) {
          submit(from, at, before);
          from = at;
          before = previous;
        }
        if (record.column >= 1 && record.column <= MAX_COLUMNS) previous = record.column;
      });
  if (!whole) common::FailIo("read", store.Directory(), EIO);
  submit(from, end, before);
}

// Store bytes read past a job's end at first for its last row; doubled while it goes on.
constexpr std::size_t kFirstTailRead = 4096;

// Reads the job's store bytes and cuts them into its rows' cells, as ForEachRowCell cuts
// them: the records before its first row start are the last row of the job before.
void ReadJobCells(RowJob& job, const common::CellStore& store, std::string& tail) {
  static_assert(MAX_COLUMNS == common::STORE_COLUMNS);
  JobCells& cells = job.cells;
  std::string& bytes = cells.texts;
  cells.cells.clear();
  job.endsTable = false;
  store.ReadPiece(job.begin, static_cast<std::size_t>(job.end - job.begin), bytes);
  const std::uint64_t storeEnd = store.Size();
  std::uint64_t readEnd = job.end;
  std::size_t tailRead = kFirstTailRead;
  int previous = job.previous;
  bool open = false;  // a row of this job has begun
  std::size_t pos = 0;
  common::CellRecord record;
  for (;;) {
    while (bytes.size() - pos >= common::CELL_RECORD_HEADER) {
      const std::uint64_t size = common::ReadRecordHeader(bytes.data() + pos, record);
      const std::size_t text = pos + common::CELL_RECORD_HEADER;
      if (size > bytes.size() - text) break;  // read on for the rest
      const std::size_t at = pos;
      pos = text + static_cast<std::size_t>(size);
      const int c = record.column;
      if (c < 1 || c > MAX_COLUMNS) continue;
      const bool startsRow = StartsRow(c, previous);
      previous = c;
      if (startsRow) {
        if (job.begin + at >= job.end) return;  // the next job's row
        open = true;
      }
      if (open) {
        cells.cells.push_back(
            {text, static_cast<std::size_t>(size), c, record.align, record.dataText, startsRow});
      }
    }
    if (readEnd == storeEnd) {
      if (pos != bytes.size()) common::FailIo("read", store.Directory(), EIO);
      job.endsTable = true;
      return;
    }
    if (!open && job.begin + pos >= job.end) return;  // no row begins here
    const std::size_t more =
        static_cast<std::size_t>(std::min<std::uint64_t>(tailRead, storeEnd - readEnd));
    store.ReadPiece(readEnd, more, tail);
    bytes.append(tail);
    readEnd += more;
    tailRead *= 2;
  }
}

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
constexpr unsigned kMostWrittenMeasureWorkers = 6;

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
  // record, each read by the worker that measures it; here when no worker can start.
  const WorkerTuning& tuning = ctx.workerTuning;
  const std::uint64_t end = store.Size();
  std::optional<PieceMeasurers> measurers;
  common::TryStart(measurers, workers, store, decimal, mode, measure);
  PieceJob here;
  std::size_t next = store.MarksUpTo(position);
  while (position < end) {
    CheckEscape(ctx);
    const std::uint64_t stop = JobEnd(store, next, position, tuning.measurePieceSize).offset;
    const auto size = static_cast<std::size_t>(stop - position);
    if (measurers) {
      measurers->Submit(position, size);
    } else {
      here.offset = position;
      here.size = size;
      MeasurePiece(here, store, decimal, mode);
      MergeTableMeasure(measure, here.measure);
    }
    position = stop;
  }
  if (measurers) measurers->pool.Finish();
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
  if (!headerRow_ && workers_ == nullptr && !noWorkers_) {
    const unsigned count = std::min(WorkersFor(ctx_, store_.Count()), kMostWrittenMeasureWorkers);
    if (count > 0) {
      try {
        workers_ = std::make_unique<Workers>(
            count, store_, decimal_, utf8_ ? common::TextMode::UTF8 : common::TextMode::BYTES,
            measure_);
      } catch (const std::system_error&) {
        noWorkers_ = true;  // no thread to spare: measured here
      }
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
  noWorkers_ = false;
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

bool RowPassOnWorkers(RunContext& ctx, common::CellStore& store, unsigned workers) {
  const common::TextMode mode =
      ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
  WorkerTuning jobTuning = ctx.workerTuning;
  if (mode == common::TextMode::UTF8) {
    jobTuning.jobTextSize *= std::max<std::size_t>(1, jobTuning.utf8JobScale);
  }
  const WorkerTuning& tuning = jobTuning;
  const std::size_t margin = CentreMargin(ctx.settings, ctx.layout);
  const RowRenderer renderer{ctx.settings, ctx.layout, tuning, mode, margin};
  // Each worker's row, its border lines drawn once, and its tail buffer.
  std::vector<RowCells> rows(workers);
  std::vector<std::string> tails(workers);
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
  // The threads start before anything is written, so that the table can still be written
  // on this thread when none can.
  std::optional<common::OrderedWorkers<RowJob>> workersPool;
  const auto work = [&renderer, &rows, &tails, &store](RowJob& job, unsigned worker) {
    ReadJobCells(job, store, tails[worker]);
    renderer.Render(job, rows[worker]);
  };
  if (!common::TryStart(workersPool, workers, work, take, 2 * workers + 4)) return false;
  common::OrderedWorkers<RowJob>& pool = *workersPool;

  RowCells& row = ctx.row;
  row.headerRow = true;
  row.lastRow = false;
  StartTableState(ctx);
  // The first row is read and written here; `at` ends as the offset of the second row's
  // first record (the store's end when there is none), `previous` as the column before it.
  const std::uint64_t end = store.Size();
  std::uint64_t at = end;
  int previous = MAX_COLUMNS + 1;
  bool open = false;
  common::CellRecord record;
  std::string_view text;
  store.Rewind();
  for (std::uint64_t position = store.Position(); store.NextView(record, text);
       position = store.Position()) {
    CheckEscape(ctx);
    const int c = record.column;
    if (c < 1 || c > MAX_COLUMNS) continue;
    const bool startsRow = StartsRow(c, previous);
    if (startsRow && open) {
      at = position;
      break;
    }
    previous = c;
    if (startsRow) {
      open = true;
      ClearRowCells(row);
    }
    SetRowCell(row, c, text, record.align, record.dataText, mode);
  }
  if (at == end) {
    row.lastRow = true;
    if (open) RenderRow(ctx);
    ReleaseRowCells(row);
    return true;
  }
  RenderRow(ctx);

  // The rest in jobs of whole marks, each read by the worker that renders it.
  RowJob job;
  const auto submit = [&](std::uint64_t begin, std::uint64_t stop, int before) {
    job.begin = begin;
    job.end = stop;
    job.previous = before;
    // Room for a job and its first tail read, taken here: buffers that grew on whichever
    // worker had them would spread over every worker's allocator arena.
    job.cells.texts.reserve(2 * tuning.jobTextSize + kFirstTailRead);
    pool.Submit(job);
    job.cells.Reset(tuning);
    common::ClearKeepingRoom(job.output, kKeptRoomFactor * tuning.jobOutputSize);
  };
  std::string stretch;
  std::size_t next = store.MarksUpTo(at);
  while (at < end) {
    CheckEscape(ctx);
    const common::RecordMark stop = JobEnd(store, next, at, tuning.jobTextSize);
    if (stop.offset - at > kLongStretch * tuning.jobTextSize) {
      CutStretch(store, at, stop.offset, previous, tuning.jobTextSize, stretch, submit);
    } else {
      submit(at, stop.offset, previous);
    }
    at = stop.offset;
    previous = PreviousColumn(stop);
  }
  pool.Finish();
  ReleaseRowCells(row);
  return true;
}

}  // namespace formatter
