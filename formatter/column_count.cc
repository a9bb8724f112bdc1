#include "formatter/column_count.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#include "formatter/input_pieces.h"
#include "formatter/row_workers.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// A job reads at most this many times its piece: one that would read more (a very long
// line, a long run of continued or comment lines) is scanned in order instead.
constexpr std::size_t kMostReadFactor = 4;

// A piece of the file scanned by one worker: the lines from the first cut at or after
// `begin` to the first cut at or after `end`.  A cut follows a line that ends a cell (no
// comment line, not continued), so that the scan collects nothing across it.
struct CountJob {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  InputPiece piece;        // the file from just before `begin` on
  PieceCells cells;        // the cells of the piece's lines, their columns to follow
  std::uint64_t stop = 0;  // the piece's last cut: where the next piece begins
  bool inOrder = false;    // the piece must be scanned in order (markup, very long lines)
};

// What the workers share: the file and the settings the scan reads.
struct PieceScanner {
  const common::InputFile& input;
  std::uint64_t first;  // where the first piece begins: the input's start or a cut
  std::string_view continuation;
  common::TextMode mode;
  bool skipByteOrderMark;
  std::size_t most;  // the bytes a job reads at most

  // Sets `cut` to the first cut at or after `at` (> 0): the offset after the first line
  // that begins there or later and ends a cell, or the file's size.
  bool FindCut(CountJob& job, std::uint64_t at, std::uint64_t& cut) const {
    return job.piece.FindLine(
        input, at, most, true,
        [this](std::string_view line) {
          return !IsCommentLine(line) && !ContinuesCell(common::TrimLeading(line), continuation);
        },
        cut);
  }

  // Collects the cells of the job's lines, as the line scan would from an empty cell.
  void Scan(CountJob& job, CountCell& cell) const {
    job.cells.Clear();
    job.inOrder = false;
    std::uint64_t start = 0;
    const auto findCut = [this, &job](std::uint64_t at, std::uint64_t& cut) {
      return FindCut(job, at, cut);
    };
    if (!LinesOfPiece(job.piece, input, first, job.begin, job.end, most, findCut, start,
                      job.stop)) {
      job.inOrder = true;
      return;
    }
    if (start >= job.stop) return;
    const auto put = [&job](std::string_view head, std::string_view tail) {
      job.cells.Add(0, ALIGN_ASIS, head, tail);
    };
    ClearCellText(cell.pending);
    const std::string_view text = job.piece.View(start, job.stop);
    std::size_t pos = 0;
    std::string_view line;
    bool first = start == 0;
    while (common::NextLine(text, pos, line)) {
      if (first && skipByteOrderMark) line = common::WithoutByteOrderMark(line);
      first = false;
      if (IsCommentLine(line)) continue;
      if (SwitchesToMarkup(line, mode)) {
        job.inOrder = true;
        return;
      }
      CountLine(cell, line, continuation, mode, put);
    }
    // Only the input's end leaves a cell pending.
    if (!cell.pending.empty()) CompleteCountCell(cell, mode, put);
  }
};

// Stores the cells of the jobs in order, in the columns that follow each other.
struct CellTaker {
  common::CellStore& store;
  int columnCount;
  LineScanStart next;  // after the cells stored so far
  std::atomic<bool> stopped{false};

  void Take(const CountJob& job) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (job.inOrder) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
    job.cells.StoreInto(store, false, columnCount, next.column);
    next.offset = job.stop;
  }
};

}  // namespace

bool CountLinesFitWorkers(const RunContext& ctx) {
  const Settings& settings = ctx.settings;
  return settings.columnCount >= 1 && settings.columnCount <= MAX_COLUMNS;
}

LineScanStart ScanCountLinesOnWorkers(RunContext& ctx, const common::InputFile& input,
                                      common::CellStore& store, const LineScanStart& from) {
  const Settings& settings = ctx.settings;
  const WorkerTuning& tuning = ctx.workerTuning;
  if (!CountLinesFitWorkers(ctx) || !input.IsRegular() ||
      input.Size() - std::min(input.Size(), from.offset) < tuning.minScanSize) {
    return from;
  }
  const unsigned workers = WorkersFor(ctx, std::numeric_limits<std::uint64_t>::max());
  if (workers == 0) return from;

  const common::TextMode mode = settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
  const std::size_t piece = std::max<std::size_t>(1, tuning.scanPieceSize);
  const PieceScanner scanner{input,
                             from.offset,
                             settings.continuation,
                             mode,
                             settings.skipByteOrderMark,
                             kMostReadFactor * piece + kPieceReadStep};
  std::vector<CountCell> cells(workers);
  CellTaker taker{store, settings.columnCount, from};
  if (!ScanPieces<CountJob>(
          ctx, workers, from.offset, input.Size(), piece, taker.stopped,
          [&scanner, &cells](CountJob& job, unsigned worker) { scanner.Scan(job, cells[worker]); },
          [&taker](CountJob& job) { taker.Take(job); })) {
    return from;  // no thread to be had: the line scan goes on
  }
  return taker.next;
}

}  // namespace formatter
