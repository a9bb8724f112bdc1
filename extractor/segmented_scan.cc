#include "extractor/segmented_scan.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "common/console.h"
#include "common/ordered_workers.h"
#include "extractor/cell_markers.h"
#include "extractor/leading_codes.h"

namespace extractor {
namespace {

// More workers than this gain little: by then reading and writing take as long.
constexpr std::size_t kMaxWorkers = 4;
// A segment without a safe cut is traced from this many segment sizes on, and from
// kStreamSegments on the rest of the document is scanned in one piece on the main thread,
// so that a very long cell is held once, as the scan in one piece holds it.
constexpr std::size_t kTraceSegments = 2;
constexpr std::size_t kStreamSegments = 16;
// The pieces a worker scans a segment in (the scan copies each).
constexpr std::size_t kScanChunkBytes = std::size_t{1} << 16;

// A piece of the document on its way through a worker.
struct Segment {
  std::string buffer;  // its size is the room; the first `size` bytes are the document's
  std::size_t size = 0;
  common::StringSink lines;
  ExtractionCounts counts;
  std::exception_ptr failure;
};

// The document's bytes in `segment`.
std::string_view Bytes(const Segment& segment) {
  return std::string_view(segment.buffer.data(), segment.size);
}

// Makes room for `count` more bytes after the segment's, and for `least` bytes in all (so
// that a segment's reads fill one buffer), doubling beyond that, so that a segment that
// grows around a long cell costs linear time.
char* Room(Segment& segment, std::size_t count, std::size_t least) {
  if (segment.buffer.size() - segment.size < count) {
    segment.buffer.resize(std::max({segment.buffer.size() * 2, segment.size + count, least}));
  }
  return segment.buffer.data() + segment.size;
}

// The scan in one piece on this thread, reading through `read` in chunks of `chunkBytes`.
ExtractionCounts ScanOnThisThread(const ExtractorSettings& settings, std::uint64_t length,
                                  const BlockReader& read, common::ByteSink& out,
                                  std::size_t chunkBytes = READ_CHUNK_BYTES) {
  common::StringSink screen;  // never written: the echo is not used here
  common::Console console(screen, {});
  return ScanDocument(settings, length, read, out, console, chunkBytes);
}

// Scans `segment` by itself, as a whole document.
void ScanSegment(const ExtractorSettings& settings, Segment& segment) {
  const std::string_view bytes = Bytes(segment);
  std::size_t pos = 0;
  const BlockReader read = [&](char* to, std::size_t count) {
    const std::size_t n = std::min(count, bytes.size() - pos);
    std::memcpy(to, bytes.data() + pos, n);
    pos += n;
    return n;
  };
  segment.counts = ScanOnThisThread(settings, bytes.size(), read, segment.lines, kScanChunkBytes);
}

// True when the end byte at `endByte` is the last byte of a start marker.
bool ClosesMarker(std::string_view bytes, std::size_t endByte, bool anyAttributes) {
  const std::size_t lead = CELL_START_MARKER.size() - 1;
  return endByte >= lead && IsStartMarker(bytes.substr(endByte - lead), anyAttributes);
}

// True when the end byte at `at` may be the attribute byte of a start marker: it follows a
// marker's first bytes, and the bytes after it are a marker's last ones or end too early.
bool MayBeAttribute(std::string_view bytes, std::size_t at) {
  constexpr std::size_t kBefore = MARKER_ATTRIBUTE_AT;
  if (at < kBefore || bytes.substr(at - kBefore, kBefore) != CELL_START_MARKER.substr(0, kBefore)) {
    return false;
  }
  const std::string_view after = CELL_START_MARKER.substr(kBefore + 1);
  const std::string_view next = bytes.substr(at + 1, after.size());
  return next == after.substr(0, next.size());
}

// The first start marker that begins at or after `from`; npos when none.  Searched for
// from its last byte, which is rare in most documents.
std::size_t FindMarker(std::string_view bytes, std::size_t from, bool anyAttributes) {
  for (std::size_t at = from + CELL_START_MARKER.size() - 1; at < bytes.size(); ++at) {
    const void* hit = std::memchr(bytes.data() + at, CELL_END_BYTE, bytes.size() - at);
    if (hit == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
    if (ClosesMarker(bytes, at, anyAttributes)) return at - (CELL_START_MARKER.size() - 1);
  }
  return std::string_view::npos;
}

// Segments scanned on worker threads and their lines written in document order on a thread
// of its own, so that reading, scanning and writing overlap.  Segments are recycled through
// the ring, so that their buffers keep their room.
class SegmentPipeline {
 public:
  // Starts `workers` scanning threads and the writing thread; throws std::system_error when
  // no thread can be started.
  SegmentPipeline(const ExtractorSettings& settings, std::size_t workers, common::ByteSink& out)
      : out_(out),
        pool_(
            static_cast<unsigned>(workers),
            [&settings](Segment& segment, unsigned) {
              try {
                ScanSegment(settings, segment);
              } catch (...) {
                segment.failure = std::current_exception();
              }
            },
            [this](Segment& segment) { Write(segment); }) {}

  // Hands `segment` to the workers; it then holds an empty segment with room.
  void Submit(Segment& segment) {
    pool_.Submit(segment);
    segment.size = 0;
    segment.lines.text.clear();
    segment.counts = {};
    segment.failure = nullptr;
  }

  // Writes every submitted segment's lines; rethrows the first failure.
  void Finish() { pool_.Finish(); }

  // The counts of the segments written, and of `counts`.
  const ExtractionCounts& Counts() const { return counts_; }
  void Add(const ExtractionCounts& counts) {
    counts_.cellCount += counts.cellCount;
    counts_.maxWidth = std::max(counts_.maxWidth, counts.maxWidth);
  }

 private:
  void Write(Segment& segment) {
    out_.Write(segment.lines.text);  // the lines taken before a failure, as ScanDocument
    if (segment.failure) std::rethrow_exception(std::exchange(segment.failure, nullptr));
    Add(segment.counts);
  }

  common::ByteSink& out_;
  ExtractionCounts counts_;               // written by the writing thread until Finish
  common::OrderedWorkers<Segment> pool_;  // last: stopped before the rest goes
};

// The scan in one piece of the rest of the document: the bytes in `segment` (freed once
// read), then those that `read` gives, up to `left` of them, `readBytes` at a time.
ExtractionCounts ScanRestOnThisThread(const ExtractorSettings& settings, Segment& segment,
                                      std::uint64_t left, const BlockReader& read,
                                      common::ByteSink& out, std::size_t readBytes) {
  std::size_t served = 0;
  const BlockReader rest = [&](char* to, std::size_t count) {
    if (served == segment.size) return read(to, count);
    const std::size_t n = std::min(count, segment.size - served);
    std::memcpy(to, segment.buffer.data() + served, n);
    served += n;
    if (served == segment.size) std::string().swap(segment.buffer);
    return n;
  };
  return ScanOnThisThread(settings, segment.size + left, rest, out, readBytes);
}

}  // namespace

std::size_t SegmentWorkerCount() {
  // The CPUs this process may run on (taskset, cgroups), not those of the machine: on one,
  // threads only add their switches and the segments' copies.
  return common::WorkerCountFor(static_cast<unsigned>(kMaxWorkers));
}

std::size_t FindLastSafeCut(std::string_view bytes, std::size_t from, bool allMarkers) {
  for (std::size_t end = bytes.size(); end > from;) {
    const void* hit = ::memrchr(bytes.data() + from, CELL_END_BYTE, end - from);
    if (hit == nullptr) return std::string_view::npos;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
    end = at;
    if (ClosesMarker(bytes, at, allMarkers)) continue;
    if (allMarkers) {
      if (MayBeAttribute(bytes, at)) continue;
      // Inside a code that may lead a cell the scan may still be skipping; so it is at
      // every end byte from the code's start on.
      const std::size_t code = FindCodeHolding(bytes, at);
      if (code != std::string_view::npos) {
        end = code;
        continue;
      }
    }
    return at + 1;
  }
  return std::string_view::npos;
}

std::size_t TraceSafeCut(std::string_view bytes, bool allMarkers) {
  const std::size_t lead = CELL_START_MARKER.size() - 1;
  for (std::size_t pos = 0;;) {
    const std::size_t marker = FindMarker(bytes, pos, allMarkers);
    if (marker == std::string_view::npos) {
      // No marker begins in [pos, size - lead): those bytes hold no cell.
      const std::size_t cut = std::max(pos, bytes.size() - std::min(bytes.size(), lead));
      return cut > 0 ? cut : std::string_view::npos;
    }
    const std::size_t open = marker > 0 ? marker : std::string_view::npos;
    std::size_t text = marker + CELL_START_MARKER.size();
    while (allMarkers) {
      const std::size_t code = LeadingCodeSize(bytes.substr(text));
      if (code == 0) break;
      if (code > bytes.size() - text) return open;  // the codes may go on
      text += code;
    }
    const std::size_t end = bytes.find(CELL_END_BYTE, text);
    if (end == std::string_view::npos) return open;
    pos = end + 1;
  }
}

ExtractionCounts ScanDocumentInSegments(const ExtractorSettings& settings, std::uint64_t length,
                                        const BlockReader& read, common::ByteSink& out,
                                        const SegmentPlan& plan) {
  const std::size_t segmentBytes = std::max<std::size_t>(plan.segmentBytes, 1);
  const std::size_t readBytes = std::max<std::size_t>(plan.readBytes, 1);
  if (plan.workers == 0) return ScanOnThisThread(settings, length, read, out, readBytes);
  std::optional<SegmentPipeline> pipeline;
  if (!common::TryStart(pipeline, settings, plan.workers, out)) {
    return ScanOnThisThread(settings, length, read, out, readBytes);
  }
  SegmentPipeline& queue = *pipeline;
  // The segment being read, and the one its bytes after the cut go to.
  Segment current;
  Segment next;
  // The current segment's [0, searched) holds no safe cut for FindLastSafeCut; TraceSafeCut
  // was last tried when the segment was `traced` bytes long (tried again at twice that, so
  // that a long open cell costs linear time).  When every marker counts, a search looks
  // back up to a code's length before the bytes it searches, so after one that failed the
  // segment grows by as much (or a segment size) before the next: `searchAt` bytes.
  std::size_t searched = 0;
  std::size_t traced = 0;
  std::size_t searchAt = 0;
  const std::size_t searchSpacing =
      settings.allMarkers ? std::min(segmentBytes, MAX_LEADING_CODE_SIZE) : 0;
  std::uint64_t left = length;
  while (left > 0) {
    Segment& segment = current;
    // A segment is filled in few reads; one grown past its size without a cut (a long cell)
    // in small ones, so that its buffer grows little past the bytes that the cut needs.
    const std::size_t room = segment.size < segmentBytes
                                 ? std::min(segmentBytes - segment.size, readBytes)
                                 : std::min(segmentBytes, READ_CHUNK_BYTES);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, room));
    std::size_t got;
    try {
      got = read(Room(segment, want, segmentBytes + READ_CHUNK_BYTES), want);
    } catch (...) {
      // The cells read so far are written, as the scan in one piece writes them.
      queue.Finish();
      ScanSegment(settings, segment);
      out.Write(segment.lines.text);
      throw;
    }
    if (got == 0) break;  // the file became shorter than its length said
    segment.size += std::min(got, want);
    left -= std::min<std::uint64_t>(got, left);
    if (segment.size < std::max(segmentBytes, searchAt)) continue;
    const std::string_view bytes = Bytes(segment);
    std::size_t cut = FindLastSafeCut(bytes, searched, settings.allMarkers);
    bool tracedCut = false;
    if (cut == std::string_view::npos && bytes.size() >= kTraceSegments * segmentBytes &&
        bytes.size() >= 2 * traced) {
      traced = bytes.size();
      cut = TraceSafeCut(bytes, settings.allMarkers);
      tracedCut = cut != std::string_view::npos;
    }
    if (cut == std::string_view::npos) {
      searched = bytes.size();
      searchAt = bytes.size() + searchSpacing;
      if (bytes.size() < kStreamSegments * segmentBytes) continue;
      queue.Finish();
      queue.Add(ScanRestOnThisThread(settings, segment, left, read, out, readBytes));
      return queue.Counts();
    }
    const std::size_t rest = bytes.size() - cut;
    if (rest > 0)
      std::memcpy(Room(next, rest, segmentBytes + READ_CHUNK_BYTES), bytes.data() + cut, rest);
    next.size = rest;
    segment.size = cut;
    // No safe cut follows the last one, nor the traced one (found when there was none).
    searched = rest;
    traced = tracedCut ? rest : 0;
    searchAt = 0;
    std::swap(current, next);
    queue.Submit(next);  // next: an empty segment, back from the ring
  }
  if (current.size > 0) queue.Submit(current);
  queue.Finish();
  return queue.Counts();
}

}  // namespace extractor
