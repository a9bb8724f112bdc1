#include "extractor/extract_cells.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "common/early_end.h"
#include "common/mapped_input.h"
#include "common/platform_services.h"
#include "common/strings.h"
#include "extractor/block_clean.h"
#include "extractor/byte_masks.h"
#include "extractor/cell_lines.h"
#include "extractor/cell_plan.h"
#include "extractor/clean_cell.h"
#include "extractor/leading_codes.h"
#include "extractor/line_batch.h"
#include "extractor/segmented_scan.h"

namespace extractor {
namespace {

constexpr std::size_t kEchoBytes = 79;
// Bytes after those read, so that a cell in the read buffer can be cleaned and copied in
// blocks.
constexpr std::size_t kPadding = std::max(LINE_COPY_BYTES, CLEAN_TEXT_PADDING);

// The bytes read and not yet consumed, and room after them that is not cleared: each read
// writes its part, and the padding is set where it ends.  Or, for a document held in memory,
// the bytes taken in place: a view of the document that grows as bytes are taken and moves
// on as they are consumed, with no copy, until the bytes are needed in room of their own.
class ScanBuffer {
 public:
  std::size_t Size() const { return size_; }

  // Takes the bytes of `document` in place, from its start.
  void ReadInPlace(std::string_view document) {
    document_ = document;
    view_ = document.data();
    inPlace_ = true;
  }

  // True when `count` more bytes of the document, and `padding` readable bytes after them,
  // can be taken in place.
  bool CanTakeInPlace(std::size_t count, std::size_t padding) const {
    if (!inPlace_) return false;
    const std::size_t taken = static_cast<std::size_t>(view_ + size_ - document_.data());
    return document_.size() - taken >= count + padding;
  }

  // Takes `count` more bytes of the document in place.
  void TakeInPlace(std::size_t count) { size_ += count; }

  // Drops the first `count` bytes.
  void Drop(std::size_t count) {
    if (count == 0) return;
    if (inPlace_) {
      view_ += count;
    } else {
      std::memmove(data_.get(), data_.get() + count, size_ - count);
    }
    size_ -= count;
  }

  // Where `count` bytes after the bytes may be written.  Bytes taken in place are copied to
  // room of their own first.
  char* Room(std::size_t count) {
    if (inPlace_) {
      inPlace_ = false;
      GrowTo(size_ + count, view_);
    }
    if (capacity_ - size_ < count) GrowTo(std::max(2 * capacity_, size_ + count), data_.get());
    return data_.get() + size_;
  }

  // Counts `count` bytes written at Room as the buffer's.
  void Add(std::size_t count) { size_ += count; }

  // The bytes, followed by `padding` readable bytes (within the room made, zeros there; the
  // document's own in place).
  std::string_view Padded(std::size_t padding) {
    if (inPlace_) return std::string_view(view_, size_);
    std::memset(Room(padding), 0, padding);
    return std::string_view(data_.get(), size_);
  }

  // Keeps the first `count` bytes only.
  void Keep(std::size_t count) { size_ = std::min(size_, count); }

 private:
  // Room for `capacity` bytes, holding the buffer's bytes, which lie at `bytes`.
  void GrowTo(std::size_t capacity, const char* bytes) {
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), bytes, size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::string_view document_;  // when in place: the document, and the bytes at view_
  const char* view_ = nullptr;
  bool inPlace_ = false;
};

// The state of the cells' cleaning and writing.
struct CellWork {
  const ExtractorSettings& settings;
  ExtractionCounts& counts;
  CleanBuffers buffers;
  LineBatch batch;
  common::ByteSink& out;
  common::Console& console;
  // The widest cell without a line break that is written as one line.
  std::size_t oneLineWidth = settings.wrap
                                 ? static_cast<std::size_t>(std::max(settings.wrapWidth, 1))
                                 : std::numeric_limits<std::size_t>::max();
  // Cells of up to two mask blocks cleaned in vector registers (CleanBlockCell), straight
  // into the batch.
  bool blockCleaning = HasBlockCleaning() && !settings.debugEcho;
};

// What the masks showed of a cell's bytes.
struct CellMarks {
  bool marked = false;     // a byte that the cleaning may change
  bool backslash = false;  // a "\", which could begin a line break escape
  // For a cell of at most SHORT_CELL_BYTES bytes: its marked bytes as bits (bit k for its
  // byte k, and for its byte 64 + k in markedAfter), and no survey made; else the survey
  // is made.
  bool inBits = false;
  std::uint64_t markedBits = 0;
  std::uint64_t markedAfter = 0;
};

// The marks of a cell of at most MASK_BLOCK_BYTES bytes, from the bits of the masks
// `marked` and `backslashes` from its first byte on (those past it ignored).
void NoteShortCell(std::uint64_t marked, std::uint64_t backslashes, std::string_view cell,
                   CellMarks& marks) {
  const std::uint64_t keep = cell.empty() ? 0 : LowBits(cell.size());
  marks.markedBits = marked & keep;
  marks.markedAfter = 0;
  marks.marked = marks.markedBits != 0;
  marks.backslash = (backslashes & keep) != 0;
  marks.inBits = true;
}

// The masks of the bytes that the last read brought and of the few before them (so that a
// marker across the reads' joint is seen): buffer[base...].
struct Window {
  std::string_view buffer;
  std::size_t base = 0;
  std::span<const BlockMasks> masks;

  // The first byte at or after `from` whose bit `field` is set; npos when none.
  template <std::uint64_t BlockMasks::*field>
  std::size_t Next(std::size_t from) const {
    const std::size_t at = NextMasked<field>(masks, from < base ? 0 : from - base);
    return at == std::string_view::npos ? at : base + at;
  }

  // Adds the marks of the bytes in [from, to), both at or after base.
  void Note(CellMarks& marks, std::size_t from, std::size_t to) const {
    if (from == to) return;
    const BlockMasks range = MasksOfRange(masks, from - base, to - base);
    marks.marked = marks.marked || range.marked != 0;
    marks.backslash = marks.backslash || range.backslashes != 0;
  }

  // NoteShortCell for a cell buffer[from, to) that lies in the window and holds at most
  // MASK_BLOCK_BYTES bytes.
  void NoteShort(CellMarks& marks, std::size_t from, std::size_t to) const {
    const std::size_t first = from - base;
    NoteShortCell(BitsAt<&BlockMasks::marked>(masks, first),
                  BitsAt<&BlockMasks::backslashes>(masks, first),
                  std::string_view(buffer.data() + from, to - from), marks);
  }

  // The marks of a cell buffer[from, to) that lies in the window and holds from
  // MASK_BLOCK_BYTES to SHORT_CELL_BYTES bytes.
  void NoteTwoBlocks(CellMarks& marks, std::size_t from, std::size_t to) const {
    const std::size_t first = from - base;
    const std::size_t afterSize = to - from - MASK_BLOCK_BYTES;  // 0 for a cell of one block
    const std::uint64_t keep = afterSize == 0 ? 0 : LowBits(afterSize);
    marks.markedBits = BitsAt<&BlockMasks::marked>(masks, first);
    marks.markedAfter = BitsAt<&BlockMasks::marked>(masks, first + MASK_BLOCK_BYTES) & keep;
    marks.marked = (marks.markedBits | marks.markedAfter) != 0;
    marks.backslash =
        (BitsAt<&BlockMasks::backslashes>(masks, first) |
         (BitsAt<&BlockMasks::backslashes>(masks, first + MASK_BLOCK_BYTES) & keep)) != 0;
    marks.inBits = true;
  }

  // The survey of the cell buffer[from, to), which lies in the window, from its masks.
  void Survey(std::size_t from, std::size_t to, CellSurvey& survey) const {
    StartSurvey(survey);
    const std::size_t first = from - base;
    const std::size_t last = to - base;  // past the end
    if (first == last) return;
    const std::size_t lastBlock = (last - 1) / MASK_BLOCK_BYTES;
    for (std::size_t k = first / MASK_BLOCK_BYTES; k <= lastBlock; ++k) {
      const std::size_t blockStart = k * MASK_BLOCK_BYTES;
      std::uint64_t marked = masks[k].marked;
      if (k == lastBlock) marked &= LowBits(last - blockStart);
      // Bit j stands for the byte at window offset `at` + j, cell offset `at` - first + j.
      std::size_t at = blockStart;
      if (at < first) {
        marked >>= first - at;
        at = first;
      }
      if (!SurveyMarked(buffer.data() + base + at, marked, at - first, survey)) return;
    }
  }
};

// Writes a cleaned cell and counts it; `lineBreak` when its text may hold a line break.
void WriteTakenCell(std::string_view cell, bool lineBreak, CellWork& work) {
  ++work.counts.cellCount;
  work.counts.maxWidth = std::max(work.counts.maxWidth, common::TextWidth(cell));
  const ExtractorSettings& settings = work.settings;
  if (settings.debugEcho) {
    // Written as it comes, so that the echoes and the writes keep their order.
    EchoCell(cell, work.console);
    WriteCell(cell, settings, work.out);
    return;
  }
  if (!lineBreak && common::TextWidth(cell) <= work.oneLineWidth) {
    // One line, as WriteCell makes it for a cell that fits and holds no line break.  The
    // cell lies in the padded read buffer or the cleaning's padded buffers.
    static_assert(CLEAN_TEXT_PADDING >= LINE_COPY_BYTES);
    work.batch.AppendPaddedLine(cell);
  } else {
    AppendCellLines(cell, settings, work.batch);
  }
  work.batch.HandOverWhenFull();
}

// Ends the one-line text of `size` bytes written at `line`, in the batch's room, with CR LF,
// makes it the batch's, and counts the cell.
inline void CommitLine(char* line, std::size_t size, CellWork& work) {
  line[size] = '\r';
  line[size + 1] = '\n';
  work.batch.Commit(size + 2);
  ++work.counts.cellCount;
  // Bytes mode: a byte is a column (common::TextWidth without the call).
  work.counts.maxWidth = std::max(work.counts.maxWidth, size);
  work.batch.HandOverWhenFull();
}

// Cleans and writes a cell by its plan (PlanCellCleaning), a cell that fits and holds no
// line break straight into the batch; `backslash` when its raw text holds a backslash.
// False, nothing written, for a cell that the other cleanings must take.
bool TakePlannedCell(std::string_view raw, bool backslash, CellWork& work) {
  CellPlan plan;
  if (!PlanCellCleaning(raw, plan)) return false;
  const std::size_t size = plan.size;
  const bool lineBreak = plan.lineBreak || backslash;
  if (!lineBreak && size <= work.oneLineWidth) {
    static_assert(LINE_COPY_BYTES >= 64);  // the room after the line that the writing takes
    char* const line = work.batch.Reserve(size + 2);
    WritePlannedCell(raw, plan, line);
    CommitLine(line, size, work);
    return true;
  }
  std::string& text = work.buffers.text;
  if (text.size() < size + CLEAN_TEXT_PADDING) text.resize(size + CLEAN_TEXT_PADDING);
  static_assert(CLEAN_TEXT_PADDING >= 64);
  WritePlannedCell(raw, plan, text.data());
  WriteTakenCell(std::string_view(text.data(), size), lineBreak, work);
  return true;
}

// Cleans and writes a cell: `survey` is its survey, or (marks.inBits) where the survey is
// made when the bits do not do.
void TakeCell(std::string_view raw, const CellMarks& marks, CellSurvey& survey, CellWork& work) {
  std::string_view cell = raw;
  bool lineBreak = false;
  if (marks.marked) {
    if (!marks.inBits ||
        !CleanShortCell(raw, marks.markedBits, marks.markedAfter, work.buffers, cell, lineBreak)) {
      if (marks.inBits) {
        StartSurvey(survey);
        if (SurveyMarked(raw.data(), marks.markedBits, 0, survey) && marks.markedAfter != 0) {
          SurveyMarked(raw.data() + MASK_BLOCK_BYTES, marks.markedAfter, MASK_BLOCK_BYTES, survey);
        }
      }
      cell = CleanSurveyedCell(raw, survey, work.buffers);
      lineBreak = MakesLineBreak(survey);
    }
  } else {
    cell = TrimCellBlanks(cell);  // nothing else to clean
  }
  WriteTakenCell(cell, lineBreak || marks.backslash, work);
}

// TakeCell for a cell of at most SHORT_CELL_BYTES bytes (marks.inBits), with the work for
// the most common cells (cleaned from the bits or with nothing to clean, one line) done
// here in line: no call per cell.
inline void TakeNearCell(std::string_view raw, const CellMarks& marks, CellSurvey& survey,
                         CellWork& work) {
  std::string_view cell;
  bool lineBreak = false;
  if (marks.marked && work.blockCleaning && raw.size() <= BLOCK_CLEAN_BYTES && !marks.backslash) {
    // Written where its line goes; the room is left as it is when the cell goes elsewhere.
    char* const line = work.batch.Reserve(BLOCK_CLEAN_BYTES + 2);
    const std::size_t size = CleanBlockCell(raw, line);
    if (size != std::string_view::npos && size <= work.oneLineWidth) {
      return CommitLine(line, size, work);
    }
    if (size != std::string_view::npos) {
      // A text to wrap (with no backslash, so no line break), from a padded copy: the
      // batch is written to.
      std::string& text = work.buffers.text;
      text.assign(line, size);
      text.resize(size + CLEAN_TEXT_PADDING);
      return WriteTakenCell(std::string_view(text.data(), size), false, work);
    }
  }
  if (marks.marked) {
    if (work.blockCleaning && TakePlannedCell(raw, marks.backslash, work)) return;
    if (!CleanShortCell(raw, marks.markedBits, marks.markedAfter, work.buffers, cell, lineBreak)) {
      return TakeCell(raw, marks, survey, work);
    }
  } else if (work.blockCleaning && raw.size() <= MASK_BLOCK_BYTES && !marks.backslash) {
    // Most cells: trimmed and written where their line goes, with no branch on the blanks.
    std::size_t first;
    char* const line = work.batch.Reserve(MASK_BLOCK_BYTES + 2);
    const std::size_t size = WriteTrimmedLine(raw, line, first);
    if (size <= work.oneLineWidth) return CommitLine(line, size, work);
    cell = raw.substr(first, size);
  } else {
    cell = TrimCellBlanks(raw);
  }
  lineBreak = lineBreak || marks.backslash;
  if (lineBreak || work.settings.debugEcho || cell.size() > work.oneLineWidth) {
    return WriteTakenCell(cell, lineBreak, work);
  }
  ++work.counts.cellCount;
  // Bytes mode: a byte is a column (common::TextWidth without the call).
  work.counts.maxWidth = std::max(work.counts.maxWidth, cell.size());
  work.batch.AppendPaddedLine(cell);
  work.batch.HandOverWhenFull();
}

// The eight bytes at `bytes` as one number, in memory order.
std::uint64_t EightBytes(const char* bytes) {
  static_assert(CELL_START_MARKER.size() == sizeof(std::uint64_t));
  std::uint64_t eight;
  std::memcpy(&eight, bytes, sizeof eight);
  return eight;
}

// The start markers looked for, as eight bytes compared under a mask: all of them, or all
// but the attribute byte when every marker counts.
struct MarkerTest {
  std::uint64_t bytes = 0;
  std::uint64_t mask = 0;
  bool anyAttributes = false;

  explicit MarkerTest(bool all) : anyAttributes(all) {
    char maskBytes[sizeof mask];
    std::memset(maskBytes, 0xFF, sizeof maskBytes);
    if (all) maskBytes[MARKER_ATTRIBUTE_AT] = 0;
    std::memcpy(&mask, maskBytes, sizeof mask);
    bytes = EightBytes(CELL_START_MARKER.data()) & mask;
  }

  // True for a marker at `at`.
  bool At(const char* at) const { return (EightBytes(at) & mask) == bytes; }
};

// The last byte of the first start marker in `bytes` that begins at or after `from` and ends
// in the window; npos when none.  The masks name likely ends, each confirmed here: they
// require the marker's zeros only, so they serve every attribute byte.
std::size_t FindMarkerEnd(std::string_view bytes, std::size_t from, const Window& window,
                          const MarkerTest& marker) {
  constexpr std::size_t kLead = CELL_START_MARKER.size() - 1;
  for (std::size_t last = window.Next<&BlockMasks::markerEnds>(from + kLead);
       last != std::string_view::npos; last = window.Next<&BlockMasks::markerEnds>(last + 1)) {
    if (marker.At(bytes.data() + last - kLead)) return last;
  }
  return std::string_view::npos;
}

// The offset in data[0, size) past the leading codes from `at` on, where the text begins;
// npos when a code goes on past `size` or the codes reach it.
std::size_t SkipCodesInWindow(const char* data, std::size_t size, std::size_t at) {
  while (at < size && IsCodeLead(data[at])) {
    const std::size_t code = LeadingCodeSize(std::string_view(data + at, size - at));
    if (code == 0) return at;
    if (code > size - at) return std::string_view::npos;
    at += code;
  }
  return at < size ? at : std::string_view::npos;
}

// Takes the cells that follow bytes[start...] in the window as long as each marker ends and
// each cell is ended within the 64 bytes after it (after its leading codes, when every
// marker counts): the search in its simplest form, for most cells.  Returns where the search
// must go on (with the next marker).
std::size_t TakeNearCells(std::size_t start, const Window& window, const MarkerTest& marker,
                          CellSurvey& survey, CellWork& work) {
  constexpr std::size_t kLead = CELL_START_MARKER.size() - 1;
  const std::span<const BlockMasks> masks = window.masks;
  const char* const data = window.buffer.data() + window.base;
  // Offsets from `data`; a search must begin before the last (clear) block.
  const std::size_t size = window.buffer.size() - window.base;
  for (std::size_t at = start - window.base; at + kLead < size;) {
    // The marker ends in the 64 bytes from the first place a marker may end; the cell's
    // masks are then read from its start, whatever the bytes before it: no branch on
    // whether the cell lies in those 64 bytes.
    const std::size_t from = at + kLead;
    const std::uint64_t markerEnds = BitsAt<&BlockMasks::markerEnds>(masks, from);
    if (markerEnds == 0) break;
    const std::size_t markerEnd = from + static_cast<std::size_t>(std::countr_zero(markerEnds));
    if (!marker.At(data + markerEnd - kLead)) break;
    std::size_t cellStart = markerEnd + 1;
    if (marker.anyAttributes) cellStart = SkipCodesInWindow(data, size, cellStart);
    if (cellStart >= size) break;
    CellMarks marks;
    std::size_t cellEnd;
    if (const std::uint64_t ends = BitsAt<&BlockMasks::endBytes>(masks, cellStart)) {
      cellEnd = cellStart + static_cast<std::size_t>(std::countr_zero(ends));
      window.NoteShort(marks, window.base + cellStart, window.base + cellEnd);
    } else {
      // A cell of up to two blocks, as many long ones are.
      const std::size_t next = cellStart + MASK_BLOCK_BYTES;
      const std::uint64_t after = next < size ? BitsAt<&BlockMasks::endBytes>(masks, next) : 0;
      if (after == 0) break;
      cellEnd = next + static_cast<std::size_t>(std::countr_zero(after));
      window.NoteTwoBlocks(marks, window.base + cellStart, window.base + cellEnd);
    }
    TakeNearCell(std::string_view(data + cellStart, cellEnd - cellStart), marks, survey, work);
    at = cellEnd + 1;
    start = window.base + at;
  }
  return start;
}

std::string PadLeft(long long value, std::size_t width) {
  std::string digits = common::IntToText(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// Deletes the empty output.  Only a regular file is deleted: an output named as a device
// (such as /dev/null) must survive a document without cells.
void DeleteOutput(const std::string& path, const std::string& shownName) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) common::FailIo("delete", shownName, errno);
}

}  // namespace

ExtractionCounts ScanDocument(const ExtractorSettings& settings, std::uint64_t length,
                              const ByteReader& read, common::ByteSink& out,
                              common::Console& console, std::size_t chunkBytes) {
  // The bytes a read gives beyond those asked are served first by the next.
  std::string given;
  std::size_t served = 0;
  const BlockReader into = [&](char* to, std::size_t count) {
    if (served == given.size()) {
      given.clear();
      served = 0;
      read(given, count);
    }
    const std::size_t n = std::min(count, given.size() - served);
    std::memcpy(to, given.data() + served, n);
    served += n;
    return n;
  };
  return ScanDocument(settings, length, into, out, console, chunkBytes);
}

namespace {

// Reads a byte of each page of `bytes`, so that a page the mapping cannot give is replaced
// (see common::MappedInput) before the bytes are looked at.
void TouchPages(std::string_view bytes) {
  constexpr std::size_t kPageBytes = 4096;  // the smallest page: no page is passed over
  const volatile char* const data = bytes.data();
  for (std::size_t at = 0; at < bytes.size(); at += kPageBytes) static_cast<void>(data[at]);
  if (!bytes.empty()) static_cast<void>(data[bytes.size() - 1]);
}

// ScanDocument reading through `read`, or (`read` null) taking the bytes of `document` in
// place, its last chunk copied; `reached` (when given) is told, after each chunk, the offset
// before which no byte is read again, and tells where the bytes in place began to read as
// zeros, where the document is then taken to end.
ExtractionCounts ScanChunks(const ExtractorSettings& settings, std::uint64_t length,
                            const BlockReader* read, std::string_view document,
                            const std::function<std::uint64_t(std::uint64_t)>* reached,
                            common::ByteSink& out, common::Console& console,
                            std::size_t chunkBytes) {
  chunkBytes = std::max<std::size_t>(chunkBytes, 1);
  ExtractionCounts counts;
  ScanState state = ScanState::SEEKING_START;
  const MarkerTest marker(settings.allMarkers);
  // The unconsumed bytes are bytes[start...].  After each read the new bytes are masked,
  // and only they are searched: the older ones were searched before (a kept tail) or are
  // the beginning of the open cell, whose marks are in `marks`.  A leading code that the
  // bytes end inside is waited for instead: from its start (`start`) on, `codeBytes` must be
  // in hand (or the document ended) before its bytes are masked and looked at.  The buffer
  // holds the bytes and then kPadding bytes.
  ScanBuffer buffer;
  std::size_t filled = 0;
  std::size_t start = 0;
  std::size_t codeBytes = 0;
  CellMarks marks;
  CellSurvey survey;
  std::uint64_t left = length;
  CellWork work{settings, counts, {}, LineBatch(out), out, console};
  std::vector<BlockMasks> masks(
      (chunkBytes + CELL_START_MARKER.size() + MASK_BLOCK_BYTES - 1) / MASK_BLOCK_BYTES + 1);
  // In place: the document's offset past the bytes taken, and the copying of its last bytes.
  std::size_t taken = 0;
  const BlockReader copy = [&document, &taken](char* to, std::size_t count) {
    const std::size_t n = std::min(count, document.size() - taken);
    std::memcpy(to, document.data() + taken, n);
    return n;
  };
  if (read == nullptr) {
    buffer.ReadInPlace(document);
    read = &copy;
  }
  for (bool ended = left == 0; !ended;) {
    buffer.Drop(start);
    start = 0;
    const std::size_t kept = buffer.Size();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunkBytes));
    std::size_t got;
    if (buffer.CanTakeInPlace(want, kPadding)) {
      buffer.TakeInPlace(want);
      got = want;
      if (reached != nullptr) TouchPages(document.substr(taken, got));
    } else {
      got = std::min((*read)(buffer.Room(want + kPadding), want), want);
      buffer.Add(got);
    }
    if (reached != nullptr) {
      // Bytes that read as zeros: the document ends before them, as a read would end it.
      const std::uint64_t lost = (*reached)(taken - kept);
      if (lost < taken + got) {
        const std::size_t good = lost > taken ? static_cast<std::size_t>(lost - taken) : 0;
        buffer.Keep(buffer.Size() - got + good);
        left = got = good;
      }
    }
    taken += got;
    left -= got;
    // At a read of nothing the file became shorter than its length said.
    ended = left == 0 || got == 0;
    filled = buffer.Size();
    const bool waiting = state == ScanState::IN_CODES;
    if (got == 0 && !waiting) break;
    if (waiting && filled < codeBytes && !ended) continue;
    const std::string_view bytes = buffer.Padded(kPadding);
    // The masked bytes: the new ones and up to a marker's length before them, which were
    // searched before but may begin a marker that the new ones end; or all from the code
    // waited for.
    const std::size_t base = waiting ? start : kept - std::min(kept, CELL_START_MARKER.size() - 1);
    const std::size_t blocks = (bytes.size() - base + MASK_BLOCK_BYTES - 1) / MASK_BLOCK_BYTES + 1;
    if (masks.size() < blocks) masks.resize(blocks);  // a cell kept from reads before
    MaskBytes(bytes.substr(base), masks);
    const Window window{bytes, base, std::span<const BlockMasks>(masks).first(blocks)};
    for (;;) {
      if (state == ScanState::SEEKING_START && start >= base) {
        start = TakeNearCells(start, window, marker, survey, work);
      }
      const std::size_t rest = bytes.size() - start;
      if (state == ScanState::SEEKING_START) {
        if (rest < CELL_START_MARKER.size()) break;
        const std::size_t markerEnd = FindMarkerEnd(bytes, start, window, marker);
        if (markerEnd == std::string_view::npos) {
          start = bytes.size() - std::min(KEPT_TAIL_BYTES, rest);
          break;
        }
        start = markerEnd + 1;
        marks = CellMarks{};
        state = marker.anyAttributes ? ScanState::IN_CODES : ScanState::IN_CELL;
      } else if (state == ScanState::IN_CODES) {
        // Here start >= base: a code is looked at in the read that brings its end.
        const std::size_t code = LeadingCodeSize(bytes.substr(start));
        if (code > rest && !ended) {
          codeBytes = code;
          break;
        }
        if (code == 0 || code > rest) {
          state = ScanState::IN_CELL;  // the text begins
        } else {
          start += code;
        }
      } else {
        if (rest == 0) break;
        const std::size_t from = std::max(start, base);
        const std::size_t end = window.Next<&BlockMasks::endBytes>(from);
        if (end == std::string_view::npos) {
          window.Note(marks, from, bytes.size());
          break;
        }
        const std::string_view cell = bytes.substr(start, end - start);
        if (start >= base && end - start <= MASK_BLOCK_BYTES) {
          window.NoteShort(marks, start, end);  // most cells
        } else {
          window.Note(marks, from, end);
        }
        if (!marks.marked || !work.blockCleaning || !TakePlannedCell(cell, marks.backslash, work)) {
          if (marks.marked && !marks.inBits) {
            if (start >= base) {
              window.Survey(start, end, survey);
            } else {
              SurveyCell(cell, survey);  // begun in an earlier read
            }
          }
          TakeCell(cell, marks, survey, work);
        }
        start = end + 1;
        state = ScanState::SEEKING_START;
      }
    }
  }
  work.batch.Finish();
  return counts;
}

}  // namespace

ExtractionCounts ScanDocument(const ExtractorSettings& settings, std::uint64_t length,
                              const BlockReader& read, common::ByteSink& out,
                              common::Console& console, std::size_t chunkBytes) {
  return ScanChunks(settings, length, &read, {}, nullptr, out, console, chunkBytes);
}

ExtractionCounts ScanDocumentInPlace(const ExtractorSettings& settings, std::string_view document,
                                     const std::function<std::uint64_t(std::uint64_t)>& reached,
                                     common::ByteSink& out, common::Console& console,
                                     std::size_t chunkBytes) {
  return ScanChunks(settings, document.size(), nullptr, document, reached ? &reached : nullptr, out,
                    console, chunkBytes);
}

void EchoCell(std::string_view cell, common::Console& console) {
  console.SetColors(12, 0);
  console.Print("*");
  console.PrintData(cell.substr(0, kEchoBytes));
  console.ResetColors();
  console.EndLine();
}

std::string ShapeLine(long long columns, long long rows) {
  return "   Columns " + PadLeft(columns, 2) + "  Rows " + PadLeft(rows, 4);
}

void PrintReport(const ExtractionCounts& counts, common::Console& console) {
  console.Print("Cells written: ");
  console.PrintNumber(counts.cellCount);
  console.Print("  Maximum width:");
  console.PrintNumber(static_cast<long long>(counts.maxWidth));
  console.EndLine();
  if (counts.cellCount == 0) return;
  console.PrintLine("Could be:");
  for (long long columns = 1; columns <= MAX_REPORT_COLUMNS; ++columns) {
    if (counts.cellCount % columns == 0) {
      console.PrintLine(ShapeLine(columns, counts.cellCount / columns));
    }
  }
}

void ExtractCells(const ExtractorSettings& settings, common::InputFile& input,
                  common::OutputFile& output, common::Console& console) {
  // Documents of more than one segment are shared among worker threads; the echo needs the
  // cells in order, one at a time.
  // A pipe or device is read to its end, as it comes.
  const SegmentPlan plan{SEGMENT_BYTES, SegmentWorkerCount(), FILE_READ_BYTES};
  const std::uint64_t length =
      input.IsRegular() ? input.Size() : std::numeric_limits<std::uint64_t>::max();
  const BlockReader read = [&input](char* to, std::size_t count) {
    return input.ReadInto(to, count);
  };
  ExtractionCounts counts;
  if (!settings.debugEcho && plan.workers > 0 && input.IsRegular() &&
      input.Size() > plan.segmentBytes) {
    counts = ScanDocumentInSegments(settings, input.Size(), read, output, plan);
  } else if (input.IsRegular() && input.Size() >= MAPPED_DOCUMENT_BYTES) {
    // On one CPU the copy out of the page cache is a good part of the scan: the document is
    // read in place.
    common::MappedInput mapped(input.Descriptor(), input.Size());
    if (mapped.Bytes().empty()) {
      counts = ScanDocument(settings, length, read, output, console, FILE_READ_BYTES);
    } else {
      counts = ScanDocumentInPlace(
          settings, mapped.Bytes(),
          [&mapped](std::uint64_t consumed) {
            mapped.Release(consumed);
            return mapped.FirstLostOffset();
          },
          output, console, FILE_READ_BYTES);
      // Bytes the file could not give, though it still holds them: a failed read.
      if (mapped.FirstLostOffset() < mapped.Bytes().size() && !mapped.Truncated()) {
        input.FailRead(EIO);
      }
    }
  } else {
    counts = ScanDocument(settings, length, read, output, console, FILE_READ_BYTES);
  }
  input.Close();
  output.Close();
  if (!settings.quiet) PrintReport(counts, console);
  if (counts.cellCount == 0) DeleteOutput(output.Path(), settings.outputFile);
}

}  // namespace extractor
