// Fuzz target for the extractor: ScanDocument on any bytes read in chunks of any size, with
// any wrap settings and with or without /ALL, then the report; compared with a direct model
// that finds the complete cells (skipping their leading codes under /ALL), cleans them step
// by step and wraps them.  The cell count must be the number of
// complete cells, and the output and console bytes must be the model's.  The paired-code
// removal is also compared with the model under a hash base that makes spans collide, and
// the scan in segments with the model as well, and the cleaning kinds of the bytes by
// vector with those taken byte by byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "extractor/block_clean.h"
#include "extractor/byte_masks.h"
#include "extractor/clean_cell.h"
#include "extractor/code_pairs.h"
#include "extractor/extract_cells.h"
#include "extractor/extractor_options.h"
#include "extractor/segmented_scan.h"
#include "fuzz/fuzz_support.h"

namespace {

using extractor::ExtractorSettings;

const std::string kMarker("\0\0\0\x20\x0F\0\0\xDC", 8);
const std::string kBreak = "\\013\\010";

// Every occurrence of `search`, left to right, each search resuming after the replacement.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(search, from)) != std::string::npos;) {
    out.append(text, from, at - from);
    out.append(replacement);
    from = at + search.size();
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

// For `code`: the span from its first occurrence to the next, every occurrence of that span
// replaced, again from the start, until at most one `code` is left.
void ModelCodeSpans(std::string& cell, char code, std::string_view replacement) {
  for (;;) {
    std::size_t first = cell.find(code);
    if (first == std::string::npos) return;
    std::size_t second = cell.find(code, first + 1);
    if (second == std::string::npos) return;
    ReplaceAll(cell, cell.substr(first, second - first + 1), replacement);
  }
}

std::string ModelClean(std::string cell) {
  cell = cell.substr(0, cell.find('\xD4'));
  for (int code = 0xC1; code <= 0xC6; ++code) {
    ModelCodeSpans(cell, static_cast<char>(code), code == 0xC2 ? "\\009" : " ");
  }
  ReplaceAll(cell, "\n", kBreak);
  ReplaceAll(cell, "\r", " ");
  ReplaceAll(cell, "\xA9", "-");
  ReplaceAll(cell, std::string("\xDE\x36\x04\x00\x04\x00\x36\xDE", 8), "");
  ReplaceAll(cell, "\x83", "");
  ReplaceAll(cell, "\x90", "");
  ReplaceAll(cell, "\xAA", "-");
  const std::size_t first = cell.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return cell.substr(first, cell.find_last_not_of(' ') - first + 1);
}

std::string ModelLines(std::string cell, const ExtractorSettings& s) {
  if (cell.empty() || !s.wrap) return cell + "\r\n";
  const std::size_t w = static_cast<std::size_t>(s.wrapWidth);
  std::string out;
  bool indent = false;
  while (!cell.empty()) {
    const std::size_t at = cell.find(kBreak);
    const std::size_t p = at == std::string::npos ? 0 : at + 1;  // 1-based, 0: none
    if (indent) out += "  ";
    if (cell.size() <= w && p == 0) {
      out += cell + "\r\n";
      cell.clear();
    } else if (p != 0 && p <= w) {
      if (cell.size() > p + 7) {
        out += cell.substr(0, p + 7) + s.continuation + "\r\n";
        cell = cell.substr(p + 7);
        cell.erase(0, std::min(cell.find_first_not_of(' '), cell.size()));
        indent = true;
      } else {
        out += cell + "\r\n";
        cell.clear();
      }
    } else {
      const std::string piece = cell.substr(0, w);
      const std::size_t blank = piece.rfind(' ');
      if (blank == std::string::npos) {
        out += piece + s.continuation + "\r\n";
        cell = cell.substr(w);
      } else {
        out += piece.substr(0, blank) + s.continuation + "\r\n";
        cell = cell.substr(blank + 1);
      }
      indent = true;
    }
  }
  return out;
}

std::string Number(long long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

std::string Padded(long long value, std::size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

// Under /ALL: the offset of the first marker of any attribute byte at or after `from`.
std::size_t FindAnyMarker(const std::string& document, std::size_t from) {
  for (std::size_t at = from; at + kMarker.size() <= document.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < kMarker.size() && same; ++i) {
      same = i == 3 || document[at + i] == kMarker[i];
    }
    if (same) return at;
  }
  return std::string::npos;
}

// Under /ALL: past the codes B SS L1 L2 ... L1 L2 SS B (B from D0 to FE but DC, the length
// at least 4 and counting the bytes after it) that follow one another from `at`.
std::size_t SkipCodes(const std::string& document, std::size_t at) {
  for (;;) {
    if (document.size() - at < 4) return at;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(document[at + i]); };
    const unsigned lead = byte(0);
    const std::size_t length = byte(2) + 256 * std::size_t{byte(3)};
    if (lead < 0xD0 || lead == 0xDC || lead == 0xFF || length < 4) return at;
    if (document.size() - at - 4 < length) return at;
    const std::size_t close = at + length;  // the closing four bytes
    if (document.compare(
            close, 4,
            std::string{document[at + 2], document[at + 3], document[at + 1], document[at]}) != 0) {
      return at;
    }
    at = close + 4;
  }
}

struct Model {
  long long cells = 0;
  std::size_t widest = 0;
  std::string output;
  std::string console;
};

Model ModelRun(const std::string& document, const ExtractorSettings& s) {
  Model m;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t marker =
        s.allMarkers ? FindAnyMarker(document, pos) : document.find(kMarker, pos);
    if (marker == std::string::npos) break;
    std::size_t text = marker + kMarker.size();
    if (s.allMarkers) text = SkipCodes(document, text);
    const std::size_t end = document.find('\xDC', text);
    if (end == std::string::npos) break;  // a cell without its end byte is dropped
    const std::string cell = ModelClean(document.substr(text, end - text));
    ++m.cells;
    m.widest = std::max(m.widest, cell.size());
    if (s.debugEcho) m.console += "*" + cell.substr(0, 79) + "\n";
    m.output += ModelLines(cell, s);
    pos = end + 1;
  }
  m.console += "Cells written: " + Number(m.cells) +
               "  Maximum width:" + Number(static_cast<long long>(m.widest)) + "\n";
  if (m.cells > 0) {
    m.console += "Could be:\n";
    for (long long columns = 1; columns <= 15; ++columns) {
      if (m.cells % columns != 0) continue;
      m.console +=
          "   Columns " + Padded(columns, 2) + "  Rows " + Padded(m.cells / columns, 4) + "\n";
    }
  }
  return m;
}

// Hands out the document in pieces: whole reads, or short reads of sizes from the data.
class ChunkedReader {
 public:
  ChunkedReader(const std::string& document, std::vector<std::size_t> sizes)
      : document_(document), sizes_(std::move(sizes)) {}
  std::size_t operator()(std::string& out, std::size_t count) {
    std::size_t n = std::min(count, document_.size() - pos_);
    if (!sizes_.empty()) n = std::min(n, sizes_[calls_ % sizes_.size()]);
    ++calls_;
    out.append(document_, pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::string& document_;
  std::vector<std::size_t> sizes_;
  std::size_t pos_ = 0;
  std::size_t calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  ExtractorSettings s;
  s.wrap = in.ConsumeIntegralInRange(0, 3) != 0;
  s.wrapWidth = in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 100)
                                 : in.ConsumeIntegralInRange(1, extractor::MAX_WRAP_WIDTH);
  s.debugEcho = in.ConsumeBool();
  if (in.ConsumeBool()) s.continuation = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 3));
  std::vector<std::size_t> sizes;
  if (in.ConsumeBool()) {
    for (int i = in.ConsumeIntegralInRange(1, 4); i > 0; --i) {
      sizes.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 4000));
    }
  }
  const bool weakHash = in.ConsumeBool();
  const char code = static_cast<char>(in.ConsumeIntegralInRange(0xC1, 0xC6));
  s.allMarkers = in.ConsumeBool();
  const std::string document = in.ConsumeRemainingBytesAsString();

  common::StringSink output;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  ChunkedReader reader(document, sizes);
  const extractor::ExtractionCounts counts =
      extractor::ScanDocument(s, document.size(), reader, output, console);
  extractor::PrintReport(counts, console);

  const Model m = ModelRun(document, s);
  const std::string shown = "document " + fuzz::Escaped(document) + "\nwrap " +
                            std::to_string(s.wrap) + " width " + std::to_string(s.wrapWidth) +
                            " continuation " + fuzz::Escaped(s.continuation) + " all " +
                            std::to_string(s.allMarkers);
  FUZZ_CHECK(counts.cellCount == m.cells, shown + "\ncells " + std::to_string(counts.cellCount) +
                                              ", expected " + std::to_string(m.cells));
  FUZZ_CHECK(counts.maxWidth == m.widest, shown + "\nwidest " + std::to_string(counts.maxWidth));
  FUZZ_CHECK(output.text == m.output, shown + "\noutput   " + fuzz::Escaped(output.text) +
                                          "\nexpected " + fuzz::Escaped(m.output));
  FUZZ_CHECK(consoleText.text == m.console, shown + "\nconsole  " +
                                                fuzz::Escaped(consoleText.text) + "\nexpected " +
                                                fuzz::Escaped(m.console));

  // Cut into segments (sized from the read sizes, so the corpus keeps its meaning) and
  // scanned by a worker thread, the document gives the same lines and counts.
  if (!s.debugEcho) {
    common::StringSink segmented;
    std::size_t pos = 0;
    const extractor::SegmentPlan plan{sizes.empty() ? 64 : 1 + sizes[0] % 300, 1};
    const extractor::ExtractionCounts parts = extractor::ScanDocumentInSegments(
        s, document.size(),
        [&](char* to, std::size_t count) {
          const std::size_t n = std::min(count, document.size() - pos);
          std::copy_n(document.data() + pos, n, to);
          pos += n;
          return n;
        },
        segmented, plan);
    FUZZ_CHECK(parts.cellCount == m.cells && parts.maxWidth == m.widest,
               shown + "\nsegmented cells " + std::to_string(parts.cellCount));
    FUZZ_CHECK(segmented.text == m.output, shown + "\nsegmented " + fuzz::Escaped(segmented.text) +
                                               "\nexpected  " + fuzz::Escaped(m.output));
  }

  // Both the round-by-round and the indexed span replacement agree with the model; the
  // indexed search is confirmed byte by byte, so colliding hashes change nothing.
  std::string expectedSpans = document;
  ModelCodeSpans(expectedSpans, code, " ");
  std::string spans = document;
  extractor::ReplaceCodeSpans(spans, code, " ");
  std::string indexed = document;
  extractor::ReplaceCodeSpansIndexed(indexed, code, " ", weakHash ? 1 : extractor::SPAN_HASH_BASE);
  for (const std::string* got : {&spans, &indexed}) {
    FUZZ_CHECK(*got == expectedSpans, "code " + std::to_string(static_cast<unsigned char>(code)) +
                                          " in " + fuzz::Escaped(document) + "\ngot      " +
                                          fuzz::Escaped(*got) + "\nexpected " +
                                          fuzz::Escaped(expectedSpans));
  }

  // The cleaning kinds of each block of the document, by vector and byte by byte, agree.
  std::string padded = document;
  padded.resize((document.size() + extractor::MASK_BLOCK_BYTES - 1) / extractor::MASK_BLOCK_BYTES *
                    extractor::MASK_BLOCK_BYTES,
                'x');
  for (std::size_t at = 0; at < padded.size(); at += extractor::MASK_BLOCK_BYTES) {
    const extractor::CleaningKinds wide = extractor::CleaningBlock(padded.data() + at);
    const extractor::CleaningKinds plain = extractor::CleaningBlockPortable(padded.data() + at);
    FUZZ_CHECK(wide.lineFeeds == plain.lineFeeds && wide.converted == plain.converted &&
                   wide.codes == plain.codes && wide.cuts == plain.cuts,
               "cleaning kinds at " + std::to_string(at) + " of " + fuzz::Escaped(document));
  }

  // Each piece of two blocks of the document as a cell cleaned in vector registers, when it
  // is taken there, gives the plain cleaning's text.
  if (extractor::HasBlockCleaning()) {
    padded.append(extractor::BLOCK_CLEAN_BYTES, '\xC3');
    for (std::size_t at = 0; at < document.size(); at += extractor::BLOCK_CLEAN_BYTES / 2) {
      const std::string_view cell =
          std::string_view(document).substr(at, extractor::BLOCK_CLEAN_BYTES);
      char text[extractor::BLOCK_CLEAN_BYTES];
      const std::size_t size =
          extractor::CleanBlockCell(std::string_view(padded.data() + at, cell.size()), text);
      FUZZ_CHECK(size == std::string_view::npos ||
                     std::string_view(text, size) == extractor::CleanCell(cell),
                 "block cleaning of " + fuzz::Escaped(cell));
    }
  }
  return 0;
}
