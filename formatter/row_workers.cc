#include "formatter/row_workers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/ordered_workers.h"
#include "formatter/output.h"
#include "formatter/rows.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// The most worker threads a table gets: beyond them the writing thread is the bottleneck.
constexpr unsigned kMostWorkers = 6;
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
  bool flag = false;  // row job: the cell begins a row; measure job: a number cell
};

struct JobCells {
  std::string texts;
  std::vector<CellSlice> cells;

  void Add(std::string_view text, int column, int align, bool dataText, bool flag) {
    cells.push_back({texts.size(), text.size(), column, align, dataText, flag});
    texts.append(text);
  }
  std::string_view Text(const CellSlice& cell) const {
    return std::string_view(texts).substr(cell.offset, cell.size);
  }
  bool Full(const WorkerTuning& tuning) const {
    return texts.size() >= tuning.jobTextSize || cells.size() >= kMostJobCells;
  }
  // Empties the job for reuse; very large buffers are given back.
  void Reset(const WorkerTuning& tuning) {
    if (texts.capacity() > kKeptRoomFactor * tuning.jobTextSize) std::string().swap(texts);
    texts.clear();
    cells.clear();
  }
};

void ReleaseLarge(std::string& text, std::size_t usual) {
  if (text.capacity() > kKeptRoomFactor * usual) std::string().swap(text);
  text.clear();
}

struct MeasureJob {
  JobCells cells;
  ColumnMeasures measures;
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
  while (end < cells.size() && !cells[end].flag) ++end;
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

// The most output bytes the row in `row` can take: every line of a cell takes at least
// one byte of its text, and a line's bytes are at most three per column plus the cell
// bytes it holds (a control or CP437 character written in UTF-8).
std::size_t RowOutputBound(const RowCells& row, std::size_t lineSize) {
  std::size_t longest = 0;
  std::size_t total = 0;
  for (const std::string& text : row.texts) {
    longest = std::max(longest, text.size());
    total += text.size();
  }
  return (longest + 2) * lineSize + 3 * total;
}

struct RowRenderer {
  const Settings& settings;
  const TableLayout& layout;
  const WorkerTuning& tuning;
  common::TextMode mode;
  std::size_t margin;
  std::size_t lineSize;  // the most bytes of a line without its cell texts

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
      if (job.output.size() + RowOutputBound(row, lineSize) > tuning.jobOutputSize) break;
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

struct CellMeasurer::Pool {
  Pool(common::TextMode mode, unsigned workers, const WorkerTuning& tuning)
      : tuning(tuning),
        workers(
            workers,
            [mode](MeasureJob& job, unsigned) {
              job.measures = ColumnMeasures();
              for (const CellSlice& cell : job.cells.cells) {
                MeasureInto(job.measures, cell.column, job.cells.Text(cell), cell.dataText,
                            cell.flag, mode);
              }
            },
            [this](MeasureJob& job) { MergeMeasures(merged, job.measures); }) {}

  const WorkerTuning& tuning;
  ColumnMeasures merged;  // the taking thread's until Finish
  common::OrderedWorkers<MeasureJob> workers;
  MeasureJob job;
};

CellMeasurer::CellMeasurer(common::TextMode mode, unsigned workers, const WorkerTuning& tuning)
    : mode_(mode) {
  // Without the cluster walk a cell is measured faster than it is handed to a worker.
  if (workers > 0 && mode == common::TextMode::UTF8)
    pool_ = std::make_unique<Pool>(mode, workers, tuning);
}

CellMeasurer::~CellMeasurer() = default;

void CellMeasurer::Add(int column, std::string_view text, bool dataText, bool numberCell) {
  // The measures do not depend on the order of the cells: a long one is measured here.
  if (!pool_ || text.size() > pool_->tuning.jobTextSize) {
    MeasureInto(measures_, column, text, dataText, numberCell, mode_);
    return;
  }
  pool_->job.cells.Add(text, column, 0, dataText, numberCell);
  if (!pool_->job.cells.Full(pool_->tuning)) return;
  pool_->workers.Submit(pool_->job);
  pool_->job.cells.Reset(pool_->tuning);
}

ColumnMeasures CellMeasurer::Finish() {
  if (pool_) {
    if (!pool_->job.cells.cells.empty()) pool_->workers.Submit(pool_->job);
    pool_->workers.Finish();
    MergeMeasures(measures_, pool_->merged);
    pool_.reset();
  }
  return measures_;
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
  const RowRenderer renderer{
      ctx.settings, ctx.layout, tuning,
      mode,         margin,     margin + 3 * static_cast<std::size_t>(ctx.layout.tableWidth) + 2};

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
    ReleaseLarge(job.output, tuning.jobOutputSize);
    job.endsTable = false;
  };

  bool header = true;  // the first row is collected here and written at once
  bool open = false;
  int previous = 100;
  common::CellRecord record;
  std::string_view text;
  store.Rewind();
  while (store.NextView(record, text)) {
    CheckEscape(ctx);
    const int c = record.column;
    if (c < 1 || c > MAX_COLUMNS) continue;
    const bool starts = c == 1 || c < previous;
    previous = c;
    if (header) {
      if (!starts || !open) {
        if (starts) {
          open = true;
          ClearRowCells(row);
        }
        SetRowCell(row, c, text, record.align, record.dataText, mode);
        continue;
      }
      RenderRow(ctx);
      header = false;
    }
    if (starts && job.cells.Full(tuning)) submit();
    job.cells.Add(text, c, record.align, record.dataText, starts);
  }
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
