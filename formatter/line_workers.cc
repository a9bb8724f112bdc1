#include "formatter/line_workers.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "common/strings.h"
#include "formatter/column_count.h"
#include "formatter/input_pieces.h"
#include "formatter/markup_tag.h"
#include "formatter/row_workers.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// A job reads at most this many times its piece; one that would read more (a very long
// line, a long stretch without a row tag) is scanned in order instead.
constexpr std::size_t kMostReadFactor = 4;
// The pieces' worth of bytes scanned in order after a hand-back.
constexpr std::size_t kInOrderPieces = 4;

// True when the line, without its leading blanks, begins with a row tag.
bool BeginsRow(std::string_view line, common::TextMode mode) {
  const std::string_view text = common::TrimLeading(line);
  if (text.empty() || text[0] != '<') return false;
  const std::size_t close = text.find('>');
  return close != std::string_view::npos &&
         ReadTagName(text.substr(0, close + 1), mode).kind == TagKind::ROW;
}

// A piece of the file scanned by one worker: the lines from the first one at or after
// `begin` that begins with a row tag to the first such line at or after `end` (the first
// piece begins at the line where the rows were handed over).
struct MarkupJob {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  InputPiece piece;        // the file from just before `begin` on
  PieceCells cells;        // the cells of the piece's rows
  std::uint64_t stop = 0;  // where the next piece begins
  bool inOrder = false;    // the piece must be scanned in order
};

// What the workers share: the file, where the rows begin, how tags are read.
struct RowPieceScanner {
  const common::InputFile& input;
  std::uint64_t first;  // the offset of the line the rows begin with
  common::TextMode mode;
  std::size_t most;  // the bytes a job reads at most

  // Sets `cut` to the offset of the first line at or after `at` that begins with a row
  // tag, or the file's size; false when the job may not read so far.
  bool FindCut(MarkupJob& job, std::uint64_t at, std::uint64_t& cut) const {
    return job.piece.FindLine(
        input, at, most, false, [this](std::string_view line) { return BeginsRow(line, mode); },
        cut);
  }

  void Scan(MarkupJob& job, RowPieceScan& rows) const {
    job.cells.Clear();
    job.inOrder = true;
    std::uint64_t start = 0;
    const auto findCut = [this, &job](std::uint64_t at, std::uint64_t& cut) {
      return FindCut(job, at, cut);
    };
    if (!LinesOfPiece(job.piece, input, first, job.begin, job.end, most, findCut, start,
                      job.stop)) {
      return;
    }
    if (start < job.stop && !rows.Scan(job.piece.View(start, job.stop), job.cells)) return;
    job.inOrder = false;
  }
};

// Stores the cells of the jobs in order, up to the first job to be scanned in order.
struct RowTaker {
  common::CellStore& store;
  std::uint64_t next;  // where the rows stored so far end
  std::atomic<bool> stopped{false};

  void Take(const MarkupJob& job) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (job.inOrder) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
    int column = 0;
    job.cells.StoreInto(store, false, MAX_COLUMNS, column);
    next = job.stop;
  }
};

// Scans the rows from the line at `first` on, on `workers` threads; returns where the line
// scan goes on.
std::uint64_t RowsOnWorkers(RunContext& ctx, const common::InputFile& input,
                            common::CellStore& store, unsigned workers, std::uint64_t first) {
  const WorkerTuning& tuning = ctx.workerTuning;
  const std::size_t piece = std::max<std::size_t>(1, tuning.scanPieceSize);
  const RowPieceScanner scanner{
      input, first, ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES,
      kMostReadFactor * piece + kPieceReadStep};
  std::vector<std::unique_ptr<RowPieceScan>> rows;
  for (unsigned w = 0; w < workers; ++w) rows.push_back(std::make_unique<RowPieceScan>(ctx));
  RowTaker taker{store, first};
  if (!ScanPieces<MarkupJob>(
          ctx, workers, first, input.Size(), piece, taker.stopped,
          [&scanner, &rows](MarkupJob& job, unsigned worker) { scanner.Scan(job, *rows[worker]); },
          [&taker](MarkupJob& job) { taker.Take(job); })) {
    return first;  // no thread to be had: the line scan goes on
  }
  return taker.next;
}

}  // namespace

void ScanLinesOnWorkers(RunContext& ctx, common::InputFile& input, common::CellStore& store,
                        LineScan& scan) {
  const WorkerTuning& tuning = ctx.workerTuning;
  const unsigned workers = input.IsRegular() && input.Size() >= tuning.minScanSize
                               ? WorkersFor(ctx, std::numeric_limits<std::uint64_t>::max())
                               : 0;
  if (workers == 0) {
    scan.Lines(input);
    return;
  }
  const common::TextMode mode =
      ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
  const bool countLines = CountLinesFitWorkers(ctx);
  const std::uint64_t size = input.Size();
  // After a hand-back, the line scan takes a few pieces' worth in order (the piece handed
  // back among them) before handing over again; twice as much after each hand-over that
  // scanned less than a large file's size, whose threads cost more than they saved.
  const std::uint64_t fewPieces = kInOrderPieces * std::max<std::size_t>(1, tuning.scanPieceSize);
  std::uint64_t inOrder = fewPieces;
  const auto handedBack = [&](std::uint64_t from, std::uint64_t to) {
    inOrder = to - from >= tuning.minScanSize ? fewPieces : std::min(2 * inOrder, size);
    return to + inOrder;
  };
  std::uint64_t handOverFrom = 0;
  std::string_view line;
  for (;;) {
    const std::uint64_t offset = input.NextOffset();
    if (!input.ReadLineView(line)) return;
    const bool mayHandOver =
        offset >= handOverFrom && offset < size && size - offset >= tuning.minScanSize;
    if (mayHandOver && countLines && scan.BeforeCountCell()) {
      const LineScanStart next =
          ScanCountLinesOnWorkers(ctx, input, store, {offset, scan.Column()});
      input.Seek(next.offset);
      scan.ResumeAt(next);
      handOverFrom = handedBack(offset, next.offset);
      continue;
    }
    if (mayHandOver && scan.BetweenRows() && BeginsRow(line, mode)) {
      // The row tag would end the pending cell first.
      scan.EndCell();
      const std::uint64_t resume = RowsOnWorkers(ctx, input, store, workers, offset);
      input.Seek(resume);
      scan.ResumeBetweenRows();
      handOverFrom = handedBack(offset, resume);
      continue;
    }
    scan.Line(line);
  }
}

}  // namespace formatter
