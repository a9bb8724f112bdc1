#include "extractor/extract_cells.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/early_end.h"
#include "common/platform_services.h"
#include "common/strings.h"
#include "extractor/cell_lines.h"
#include "extractor/clean_cell.h"

namespace extractor {
namespace {

constexpr std::size_t kEchoBytes = 79;

void TakeCell(std::string_view raw, const ExtractorSettings& settings, ExtractionCounts& counts,
              common::ByteSink& out, common::Console& console) {
  ++counts.cellCount;
  std::string cell = CleanCell(raw);
  counts.maxWidth = std::max(counts.maxWidth, common::TextWidth(cell));
  if (settings.debugEcho) EchoCell(cell, console);
  WriteCell(cell, settings, out);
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
                              common::Console& console) {
  ExtractionCounts counts;
  ScanState state = ScanState::SEEKING_START;
  // The unconsumed bytes are buffer[start...]; in a cell, its end byte is searched for only
  // from `searched` on, in the bytes not yet looked at.
  std::string buffer;
  std::size_t start = 0;
  std::size_t searched = 0;
  std::uint64_t left = length;
  while (left > 0) {
    if (start > 0) {
      buffer.erase(0, start);
      searched -= std::min(searched, start);
      start = 0;
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, READ_CHUNK_BYTES));
    std::size_t got = read(buffer, want);
    if (got == 0) break;  // the file became shorter than its length said
    left -= std::min<std::uint64_t>(got, left);
    for (;;) {
      std::string_view rest = std::string_view(buffer).substr(start);
      if (state == ScanState::SEEKING_START) {
        if (rest.size() < CELL_START_MARKER.size()) break;
        std::size_t marker = rest.find(CELL_START_MARKER);
        if (marker == std::string_view::npos) {
          start = buffer.size() - std::min(KEPT_TAIL_BYTES, rest.size());
          break;
        }
        start += marker + CELL_START_MARKER.size();
        searched = start;
        state = ScanState::IN_CELL;
      } else {
        if (rest.empty()) break;
        const void* hit =
            std::memchr(buffer.data() + searched, CELL_END_BYTE, buffer.size() - searched);
        if (hit == nullptr) {
          searched = buffer.size();
          break;
        }
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(hit) - buffer.data());
        TakeCell(rest.substr(0, end - start), settings, counts, out, console);
        start = end + 1;
        state = ScanState::SEEKING_START;
      }
    }
  }
  return counts;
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
  ExtractionCounts counts = ScanDocument(
      settings, input.Size(),
      [&input](std::string& out, std::size_t count) { return input.Read(out, count); }, output,
      console);
  input.Close();
  output.Close();
  PrintReport(counts, console);
  if (counts.cellCount == 0) DeleteOutput(output.Path(), settings.outputFile);
}

}  // namespace extractor
