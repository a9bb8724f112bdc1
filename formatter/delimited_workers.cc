#include "formatter/delimited_workers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "formatter/delimited_reader.h"
#include "formatter/input_pieces.h"
#include "formatter/row_workers.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// A job reads at most this many times its piece; one that would read more (a very long
// record) is read in order instead.
constexpr std::size_t kMostReadFactor = 4;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A piece of the file read by one worker: the records from the first line start at or
// after `begin` (the input's start for the first piece) to the first record end at or
// after `end`.
struct DelimitedJob {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  InputPiece piece;         // the file from just before `begin` on
  PieceCells cells;         // the cells of the piece's records
  std::uint64_t start = 0;  // where its records begin (0 for the first piece)
  std::uint64_t stop = 0;   // where they end
  std::uint64_t lines = 0;  // the lines they take
  bool inOrder = false;     // the piece must be read in order
};

// What the workers share: the file and the form of its records.
struct RecordScanner {
  const common::InputFile& input;
  InputForm form;
  char delimiter;
  bool skipByteOrderMark;
  std::size_t most;  // the bytes a job reads at most

  // The line start after `lf` (the first LF of the piece), or for CSV a later one of the
  // piece that lies between a quote that ends a line and one that begins the next: a line
  // break inside a quoted field is seldom found there, and a guess that is wrong costs only
  // time (the piece is then read in order).
  std::uint64_t LikelyRecordStart(const DelimitedJob& job, std::uint64_t lf) const {
    if (form != InputForm::CSV) return lf + 1;
    const InputPiece& piece = job.piece;
    const std::string_view held = piece.View(piece.from, std::min(job.end, piece.End()));
    for (std::size_t at = static_cast<std::size_t>(lf - piece.from);
         at != std::string_view::npos && at + 1 < held.size(); at = held.find('\n', at + 1)) {
      std::size_t before = at;
      if (before > 0 && held[before - 1] == '\r') --before;
      if (before > 0 && held[before - 1] == '"' && held[at + 1] == '"') return piece.from + at + 1;
    }
    return lf + 1;
  }

  void Scan(DelimitedJob& job, DelimitedRecord& record) const {
    const std::uint64_t size = input.Size();
    job.piece.Reset(job.begin == 0 ? 0 : job.begin - 1);
    job.cells.Clear();
    job.inOrder = true;
    if (!job.piece.ReadTo(input, job.end + kPieceReadStep, most)) return;
    // Where the reading begins: past the byte order mark that the scan in order skips.
    std::uint64_t next = 0;
    if (job.begin == 0) {
      if (skipByteOrderMark &&
          job.piece.View(0, std::min<std::uint64_t>(size, 3)) == kByteOrderMark)
        next = kByteOrderMark.size();
    } else {
      std::uint64_t lf = 0;
      if (!job.piece.FindLf(input, job.begin - 1, most, lf)) return;
      next = std::min(LikelyRecordStart(job, lf), size);
    }
    job.start = job.begin == 0 ? 0 : next;
    const std::uint64_t first = next;
    bool limited = false;
    DelimitedReader reader(form, delimiter, [&](char* to, std::size_t room) -> std::size_t {
      if (next >= job.piece.End()) {
        if (next >= size) return 0;
        if (!job.piece.ReadTo(input, job.piece.End() + std::max(kPieceReadStep, room), most)) {
          limited = true;
          return 0;
        }
      }
      const std::size_t count = std::min(room, static_cast<std::size_t>(job.piece.End() - next));
      std::memcpy(to, job.piece.bytes.data() + (next - job.piece.from), count);
      next += count;
      return count;
    });
    bool more = job.begin == 0 ? ReadPreamble(reader, record, [](std::string_view) {})
                               : reader.ReadRecord(record);
    while (more) {
      if (record.textColumn > MAX_COLUMNS) return;
      for (int c = 1; c <= record.textColumn; ++c) {
        job.cells.Add(c, ALIGN_DEFAULT, record.cells[static_cast<std::size_t>(c)]);
      }
      if (first + reader.Consumed() >= job.end) break;
      more = reader.ReadRecord(record);
    }
    if (limited || reader.UnclosedQuoteLine() > 0) return;
    job.stop = first + reader.Consumed();
    job.lines = reader.Line() - 1;
    job.inOrder = false;
  }
};

// Stores the cells of the jobs in order.  A job that does not begin where the records
// before it end is read again here, from there to the first record end at or after the
// job's end.
struct RecordTaker {
  RecordTaker(const RecordScanner& scanner, common::CellStore& store)
      : scanner(scanner), store(store) {}

  const RecordScanner& scanner;
  common::CellStore& store;
  DelimitedScanStart next;  // after the records stored so far
  std::atomic<bool> stopped{false};
  DelimitedRecord record;

  // Reads and stores the records from next.offset on up to the first record end at or
  // after `end`; false, storing nothing more, at a record the scan in order must read.
  bool ReadInOrder(std::uint64_t end) {
    const common::InputFile& input = scanner.input;
    const std::uint64_t first = next.offset;
    std::uint64_t at = first;
    DelimitedReader reader(
        scanner.form, scanner.delimiter, [&input, &at](char* to, std::size_t room) -> std::size_t {
          const std::uint64_t left = input.Size() - std::min(at, input.Size());
          const std::size_t got =
              input.ReadAt(at, to, static_cast<std::size_t>(std::min<std::uint64_t>(room, left)));
          at += got;
          return got;
        });
    reader.StartAtLine(next.line);
    while (first + reader.Consumed() < end && reader.ReadRecord(record)) {
      if (record.textColumn > MAX_COLUMNS || reader.UnclosedQuoteLine() > 0) return false;
      for (int c = 1; c <= record.textColumn; ++c) {
        store.Append(c, ALIGN_DEFAULT, record.cells[static_cast<std::size_t>(c)], true);
      }
      next.offset = first + reader.Consumed();
      next.line = reader.Line();
    }
    return true;
  }

  void Take(const DelimitedJob& job) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (job.start != next.offset && !job.inOrder) {
      if (!ReadInOrder(job.end)) stopped.store(true, std::memory_order_relaxed);
      return;
    }
    if (job.inOrder) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
    int column = 0;
    job.cells.StoreInto(store, true, MAX_COLUMNS, column);
    next.offset = job.stop;
    next.line += job.lines;
  }
};

}  // namespace

DelimitedScanStart ScanDelimitedOnWorkers(RunContext& ctx, const common::InputFile& input,
                                          common::CellStore& store) {
  const Settings& settings = ctx.settings;
  const WorkerTuning& tuning = ctx.workerTuning;
  if (!IsDelimitedForm(settings.inputForm) || !input.IsRegular() ||
      input.Size() < tuning.minScanSize || store.Count() > 0) {
    return {};
  }
  const unsigned workers = WorkersFor(ctx, std::numeric_limits<std::uint64_t>::max());
  if (workers == 0) return {};

  const std::size_t piece = std::max<std::size_t>(1, tuning.scanPieceSize);
  const RecordScanner scanner{input, settings.inputForm, settings.csvDelimiter,
                              settings.skipByteOrderMark, kMostReadFactor * piece + kPieceReadStep};
  // A record per worker: each is large, and keeps its cells' room from job to job.
  std::vector<std::unique_ptr<DelimitedRecord>> records;
  for (unsigned w = 0; w < workers; ++w) records.push_back(std::make_unique<DelimitedRecord>());
  RecordTaker taker(scanner, store);
  if (!ScanPieces<DelimitedJob>(
          ctx, workers, 0, input.Size(), piece, taker.stopped,
          [&scanner, &records](DelimitedJob& job, unsigned worker) {
            scanner.Scan(job, *records[worker]);
          },
          [&taker](DelimitedJob& job) { taker.Take(job); })) {
    return {};  // no thread to be had: the reader in order reads it all
  }
  return taker.next;
}

}  // namespace formatter
