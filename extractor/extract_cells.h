// The cell extraction: the document is read in chunks, every cell found between its start
// marker and its end byte is cleaned and written, and the report gives the count, the
// widest cell and the table shapes the count allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/files.h"
#include "extractor/cell_markers.h"
#include "extractor/extractor_options.h"

namespace extractor {

/// The most bytes read from the document at a time.
inline constexpr std::size_t READ_CHUNK_BYTES = 4000;
/// The most bytes read from a document file at a time by the whole extraction: few reads,
/// and a buffer that, with its masks, stays in the processor's second-level cache while it
/// is scanned.
inline constexpr std::size_t FILE_READ_BYTES = std::size_t{1} << 18;
/// The smallest document file that a scan in one piece reads in place (mapped) rather than
/// through reads.
inline constexpr std::uint64_t MAPPED_DOCUMENT_BYTES = std::uint64_t{1} << 20;
/// Bytes kept after a search without a start marker, so that a marker split between two
/// reads is found.
inline constexpr std::size_t KEPT_TAIL_BYTES = 9;
/// Column counts the report considers.
inline constexpr long long MAX_REPORT_COLUMNS = 15;

/// What the scan is looking for: a start marker, the end of a marker's leading codes (when
/// every marker counts), or the end byte of a cell's text.
enum class ScanState { SEEKING_START, IN_CODES, IN_CELL };

/// The results of a scan.
struct ExtractionCounts {
  long long cellCount = 0;   ///< cells written
  std::size_t maxWidth = 0;  ///< width of the widest cleaned cell
};

/// Appends up to `count` bytes of the document to `out`; returns how many (0 at its end).
using ByteReader = std::function<std::size_t(std::string& out, std::size_t count)>;

/// Reads up to `count` bytes of the document to `to`; returns how many (0 at its end).
using BlockReader = std::function<std::size_t(char* to, std::size_t count)>;

/// Reads a document of `length` bytes through `read` in chunks of at most `chunkBytes`,
/// cleans and writes every complete cell to `out` (echoing it when settings.debugEcho) and
/// returns the counts.  A cell without an end byte is dropped.  With settings.allMarkers a
/// start marker may hold any attribute byte, and the leading codes after it are skipped
/// whole (see leading_codes.h): a code that one read ends inside is looked at once its
/// bytes are in hand.  The lines reach `out` in blocks of about 512 KB (with the echo, cell
/// by cell, after each echo), and on an early end those of the cells taken so far still do.
/// Memory: a few times the longest cell (or leading code), plus one chunk and one block.
ExtractionCounts ScanDocument(const ExtractorSettings& settings, std::uint64_t length,
                              const ByteReader& read, common::ByteSink& out,
                              common::Console& console, std::size_t chunkBytes = READ_CHUNK_BYTES);

/// ScanDocument reading straight into the scan's buffer, which is not cleared first: the
/// bytes are written once, by the reader.
ExtractionCounts ScanDocument(const ExtractorSettings& settings, std::uint64_t length,
                              const BlockReader& read, common::ByteSink& out,
                              common::Console& console, std::size_t chunkBytes = READ_CHUNK_BYTES);

/// ScanDocument over a document held in memory (a file mapped), its bytes taken in place
/// but for its last chunk, which is copied to have room after it.  `reached`, when set, is
/// called after each chunk is taken with the offset before which no byte is read again (so
/// that a mapping can let those pages go), and returns the offset from which the
/// document's bytes read as zeros (its size when none do, see common::MappedInput): the
/// document is then taken to end there, as a read of a file cut short ends it.
ExtractionCounts ScanDocumentInPlace(const ExtractorSettings& settings, std::string_view document,
                                     const std::function<std::uint64_t(std::uint64_t)>& reached,
                                     common::ByteSink& out, common::Console& console,
                                     std::size_t chunkBytes = READ_CHUNK_BYTES);

/// Shows a cleaned cell in colour 12 on 0: "*" and its first 79 bytes.
void EchoCell(std::string_view cell, common::Console& console);

/// One shape line of the report: "   Columns ##  Rows ####", fields widened when needed.
std::string ShapeLine(long long columns, long long rows);

/// Prints the report: "Cells written: ", the count, "  Maximum width:", the width; then,
/// when there were cells, "Could be:" and a shape line per column count from 1 to 15 that
/// divides the count.
void PrintReport(const ExtractionCounts& counts, common::Console& console);

/// The whole extraction: ScanDocument from `input` into `output`, both files closed, the
/// report printed, and the output deleted when no cell was found (if it is a regular file).
void ExtractCells(const ExtractorSettings& settings, common::InputFile& input,
                  common::OutputFile& output, common::Console& console);

}  // namespace extractor
