// Pieces of a large regular input file, each read by the worker thread that scans it and
// read further as the cut at its end needs; and the cells a piece gives, stored in order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/cell_store.h"
#include "common/files.h"
#include "common/ordered_workers.h"
#include "formatter/run_context.h"

namespace formatter {

/// Bytes read past what a piece holds when it needs more.
inline constexpr std::size_t kPieceReadStep = 4 << 10;

/// The bytes of a piece of the file, from `from` on, as far as read.
struct InputPiece {
  std::uint64_t from = 0;  ///< the file offset of bytes[0]
  std::string bytes;       ///< the file from `from` on in its first `held` bytes; then room
  std::size_t held = 0;    ///< the bytes read

  /// Empties the piece, to begin at `offset`.
  void Reset(std::uint64_t offset);
  /// Gives the piece room for `size` bytes (taken on the calling thread).
  void Reserve(std::size_t size) {
    if (bytes.size() < size) bytes.resize(size);
  }
  /// The file offset just past the bytes held.
  std::uint64_t End() const { return from + held; }
  /// Reads on until the piece holds the file up to `to` (or its end); false when that
  /// would hold more than `most` bytes, or the file ends before its size (it changed).
  bool ReadTo(const common::InputFile& input, std::uint64_t to, std::size_t most);
  /// Sets `lf` to the offset of the first LF at or after `at`, the file's size when there
  /// is none, reading on as needed; false when the piece may not read so far.
  bool FindLf(const common::InputFile& input, std::uint64_t at, std::size_t most,
              std::uint64_t& lf);
  /// Sets `cut` to the start (or with `after` the end) of the first line that begins at or
  /// after `at` (> 0) and passes `test(line)` (the line without its LF, one CR before the
  /// LF dropped), or to the file's size when none does; false when the piece may not read
  /// so far.  The same `at` gives every piece the same cut.
  template <class Test>
  bool FindLine(const common::InputFile& input, std::uint64_t at, std::size_t most, bool after,
                Test&& test, std::uint64_t& cut) {
    const std::uint64_t size = input.Size();
    std::uint64_t lf = 0;
    if (!FindLf(input, at - 1, most, lf)) return false;
    for (std::uint64_t start = lf + 1; start < size; start = lf + 1) {
      if (!FindLf(input, start, most, lf)) return false;
      std::string_view line = View(start, lf);
      if (lf < size && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (test(line)) {
        cut = after ? std::min(lf + 1, size) : start;
        return true;
      }
    }
    cut = size;
    return true;
  }
  /// The bytes held of [begin, end).
  std::string_view View(std::uint64_t begin, std::uint64_t end) const {
    return std::string_view(bytes.data(), held)
        .substr(static_cast<std::size_t>(begin - from), static_cast<std::size_t>(end - begin));
  }
};

/// Reads a job's piece, over [begin, end) of the file, the first job's beginning at `first`,
/// and sets [start, stop) to the lines the job scans: from the cut found at or after
/// `begin` (`first` for the first job) to the one found at or after `end` (the file's end
/// when `end` is).  `findCut(at, cut)` finds a cut; false when the piece may not read so
/// far.
template <class FindCut>
bool LinesOfPiece(InputPiece& piece, const common::InputFile& input, std::uint64_t first,
                  std::uint64_t begin, std::uint64_t end, std::size_t most, FindCut&& findCut,
                  std::uint64_t& start, std::uint64_t& stop) {
  const std::uint64_t size = input.Size();
  piece.Reset(begin == first ? first : begin - 1);
  start = first;
  stop = size;
  return piece.ReadTo(input, end + kPieceReadStep, most) &&
         (begin == first || findCut(begin, start)) && (end >= size || findCut(end, stop));
}

/// The cells a worker collected from a piece, each after its column, alignment and size,
/// stored later in order.
struct PieceCells {
  std::string bytes;  ///< column and alignment (a byte each), text size (8 bytes) and text

  void Clear() { bytes.clear(); }
  /// Adds a cell whose text is `head` followed by `tail`.
  void Add(int column, int align, std::string_view head, std::string_view tail = {});
  /// Calls `store.Append(column, align, text, dataText)` for every cell in order; a
  /// column of 0 takes the one after `column` (cycling through 1..`columnCount`), which
  /// ends as the last column given.
  void StoreInto(common::CellStore& store, bool dataText, int columnCount, int& column) const;
};

/// Runs `work(job, worker)` on `workers` threads for the pieces of `piece` bytes from
/// `first` to `size`, and `take(job)` for each in order on a thread of its own, until
/// `stopped` is set; Escape is checked between pieces.  A Job has `begin` and `end` (its
/// piece), `piece` (an InputPiece) and `cells` (PieceCells), given their room here: buffers
/// that grew on whichever worker had them would spread over every worker's allocator arena.
/// False, nothing done, when the system gives no thread.
template <class Job, class Work, class Take>
bool ScanPieces(RunContext& ctx, unsigned workers, std::uint64_t first, std::uint64_t size,
                std::size_t piece, const std::atomic<bool>& stopped, Work&& work, Take&& take) {
  std::optional<common::OrderedWorkers<Job>> workersPool;
  if (!common::TryStart(workersPool, workers, std::forward<Work>(work), std::forward<Take>(take))) {
    return false;
  }
  common::OrderedWorkers<Job>& pool = *workersPool;
  Job job;
  for (std::uint64_t begin = first; begin < size && !stopped.load(std::memory_order_relaxed);
       begin += piece) {
    CheckEscape(ctx);
    job.begin = begin;
    job.end = std::min(size, begin + piece);
    job.piece.Reserve(piece + 2 * kPieceReadStep);
    job.cells.bytes.reserve(2 * piece);
    pool.Submit(job);
  }
  pool.Finish();
  return true;
}

}  // namespace formatter
