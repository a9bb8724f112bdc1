// The document scan shared among worker threads: the document is cut into segments at
// points where the scan is always seeking a start marker, the workers scan the segments,
// and their lines are written in document order, so output and counts are ScanDocument's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/byte_sink.h"
#include "extractor/extract_cells.h"
#include "extractor/extractor_options.h"

namespace extractor {

/// Bytes a segment reaches before it is cut.
inline constexpr std::size_t SEGMENT_BYTES = std::size_t{1} << 18;

/// How a segmented scan is run.
struct SegmentPlan {
  std::size_t segmentBytes = SEGMENT_BYTES;  ///< size a segment reaches before it is cut
  std::size_t workers = 1;                   ///< threads that scan segments
  std::size_t readBytes = READ_CHUNK_BYTES;  ///< the most bytes read at a time
};

/// The worker threads worth starting on the CPUs this process may run on; 0 when it may run
/// on one only.
std::size_t SegmentWorkerCount();

/// The offset just past the last end byte at or after `from` in `bytes` that does not close
/// a start marker; npos when there is none.  The scan is always seeking a start marker
/// there, whatever came before: the bytes on each side scan as the whole does.  With
/// `allMarkers` (any attribute byte, leading codes skipped) the end byte must also be no
/// marker's attribute byte (nor may be one, the bytes ending first) and lie in no leading
/// code that begins in `bytes` and may follow a marker (FindCodeHolding): `bytes` must
/// begin where the scan is seeking.  It then looks at up to MAX_LEADING_CODE_SIZE bytes
/// before `from` too.
std::size_t FindLastSafeCut(std::string_view bytes, std::size_t from, bool allMarkers = false);

/// A cut found by following the scan through `bytes` (from its start, seeking): the start of
/// a marker whose cell is still open, past the last cell, or past the bytes that cannot
/// begin a marker; npos when the bytes hold no such point after their start.  For the
/// documents (only markers closing cells) where FindLastSafeCut finds none.  With
/// `allMarkers`, markers of any attribute byte, their leading codes skipped; a marker whose
/// codes the bytes end inside counts as open.
std::size_t TraceSafeCut(std::string_view bytes, bool allMarkers = false);

/// What ScanDocument gives, for settings without the debug echo (whose echoes would lose
/// their order): the document read through `read` in pieces of at most plan.readBytes,
/// cut into segments that plan.workers threads scan while this thread reads and another
/// writes their lines in document order.
/// When no thread can be started (or plan.workers is 0), the scan runs in one piece on this
/// thread, and so does the rest of the document from a segment that grows to 16 segment
/// sizes without a cut (a very long cell, held once).  An early end writes the lines of the
/// segments before it; a read failure first those of every cell read.  Memory: workers +
/// 6 segments and their lines (the ring and the two being filled), or what the scan in one
/// piece needs.
ExtractionCounts ScanDocumentInSegments(const ExtractorSettings& settings, std::uint64_t length,
                                        const BlockReader& read, common::ByteSink& out,
                                        const SegmentPlan& plan);

}  // namespace extractor
