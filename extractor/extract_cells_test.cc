#include "extractor/extract_cells.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/early_end.h"
#include "common/test_cpus.h"
#include "common/test_dir.h"
#include "extractor/cell_lines.h"
#include "extractor/clean_cell.h"
#include "extractor/leading_codes.h"
#include "extractor/segmented_scan.h"

namespace extractor {
namespace {

// A cell as it stands in a document: the start marker, its bytes, the end byte.
std::string Cell(std::string_view text) {
  return std::string(CELL_START_MARKER) + std::string(text) + CELL_END_BYTE;
}

// Bytes that hold neither a start marker nor an end byte.
std::string Filler(std::size_t size) {
  return std::string(size, 'x');
}

// A leading code of lead `lead` around `inner`: its length counts the inner bytes and the
// closing four.
std::string Code(char lead, const std::string& inner) {
  const std::size_t length = inner.size() + 4;
  const char low = static_cast<char>(length % 256);
  const char high = static_cast<char>(length / 256);
  return std::string{lead, '\x05', low, high} + inner + std::string{low, high, '\x05', lead};
}

// The alignment code that opens most cells of real documents, a DC inside.
const std::string kAlign = Code('\xD4', std::string("\x1F\0\xDC\x0E", 4));

// A start marker of attribute byte `attribute`.
std::string Marker(char attribute) {
  std::string marker(CELL_START_MARKER);
  marker[MARKER_ATTRIBUTE_AT] = attribute;
  return marker;
}

// A cell behind a marker of attribute byte `attribute`, its text after the codes `codes`.
std::string CellAt(char attribute, const std::string& codes, std::string_view text) {
  return Marker(attribute) + codes + std::string(text) + CELL_END_BYTE;
}

ExtractorSettings AllMarkers() {
  ExtractorSettings settings;
  settings.allMarkers = true;
  return settings;
}

struct Scan {
  ExtractionCounts counts;
  std::string lines;               // the output file's bytes
  std::string console;             // what the console showed
  std::vector<std::size_t> reads;  // the sizes asked for
};

Scan RunScan(const std::string& document, ExtractorSettings settings = {},
             common::ConsoleMode mode = {}) {
  Scan scan;
  common::StringSink out;
  common::StringSink screen;
  common::Console console(screen, mode);
  std::size_t pos = 0;
  ByteReader read = [&](std::string& buffer, std::size_t count) {
    scan.reads.push_back(count);
    std::size_t n = std::min(count, document.size() - pos);
    buffer.append(document, pos, n);
    pos += n;
    return n;
  };
  scan.counts = ScanDocument(settings, document.size(), read, out, console);
  scan.lines = out.text;
  scan.console = screen.text;
  return scan;
}

// ScanDocumentInPlace of `document`, copied to a buffer of its own so that no byte after it
// is readable but those the scan may read.
Scan RunScanInPlace(const std::string& document, const ExtractorSettings& settings,
                    std::size_t chunkBytes,
                    const std::function<std::uint64_t(std::uint64_t)>& reached = {}) {
  Scan scan;
  common::StringSink out;
  common::StringSink screen;
  common::Console console(screen, {});
  const std::unique_ptr<char[]> bytes = std::make_unique<char[]>(document.size() + 1);
  std::memcpy(bytes.get(), document.data(), document.size());
  scan.counts = ScanDocumentInPlace(settings, std::string_view(bytes.get(), document.size()),
                                    reached, out, console, chunkBytes);
  scan.lines = out.text;
  scan.console = screen.text;
  return scan;
}

TEST(ScanDocumentTest, MarkerSplitAcrossReadsIsFound) {
  // The marker begins `before` bytes ahead of the first read's end: from wholly in the
  // second read (0) to wholly in the first (8), every split between.
  for (std::size_t before = 0; before <= CELL_START_MARKER.size(); ++before) {
    std::string document = Filler(READ_CHUNK_BYTES - before) + Cell("Split") + Filler(50);
    Scan scan = RunScan(document);
    EXPECT_EQ(scan.counts.cellCount, 1) << "marker bytes in the first read: " << before;
    EXPECT_EQ(scan.lines, "Split\r\n") << "marker bytes in the first read: " << before;
  }
}

TEST(ScanDocumentTest, ReadsAtMostOneChunkAtATime) {
  std::string document = Filler(9000) + Cell(Filler(5000)) + Filler(123);
  Scan scan = RunScan(document);
  ASSERT_EQ(scan.reads, (std::vector<std::size_t>{4000, 4000, 4000, 2132}));
  EXPECT_EQ(scan.counts.cellCount, 1);
  EXPECT_EQ(scan.counts.maxWidth, 5000u);
}

TEST(ScanDocumentTest, CellsInDocumentOrder) {
  struct Case {
    const char* name;
    std::string document;
    long long cells;
    std::string lines;
  };
  const Case cases[] = {
      {"two cells in a row", Cell("one") + Cell("two"), 2, "one\r\ntwo\r\n"},
      {"codes between cells are skipped",
       "head\xDC\xDC" + Cell("a") + std::string("\x01\xDC\0\0\0\x20", 6) + Cell("b") + "tail", 2,
       "a\r\nb\r\n"},
      {"an empty cell is an empty line", Cell("") + Cell("x"), 2, "\r\nx\r\n"},
      {"a cell without end byte is dropped", Cell("kept") + std::string(CELL_START_MARKER) + "lost",
       1, "kept\r\n"},
      {"a marker cut short at the end", Cell("kept") + std::string(CELL_START_MARKER.substr(0, 7)),
       1, "kept\r\n"},
      {"the raw cell is cleaned", Cell("\xC3\x0C\xC3Total\xC4\x0C\xC4"), 1, "Total\r\n"},
      {"no marker", Filler(10000), 0, ""},
      {"empty document", "", 0, ""},
  };
  for (const Case& c : cases) {
    Scan scan = RunScan(c.document);
    EXPECT_EQ(scan.counts.cellCount, c.cells) << c.name;
    EXPECT_EQ(scan.lines, c.lines) << c.name;
  }
}

TEST(ScanDocumentTest, AllMarkersTakeAnyAttributeAndSkipLeadingCodes) {
  struct Case {
    const char* name;
    std::string document;
    std::string lines;       // with /ALL
    std::string fixedLines;  // without
  };
  const std::string brokenAlign = kAlign.substr(0, 11) + "\xD5";
  const Case cases[] = {
      {"attribute bytes",
       CellAt('\x20', "", "a") + CellAt('\x23', "", "b") + CellAt('\xA4', "", "c") +
           CellAt('\0', "", "d") + CellAt('\xDC', "", "e") + CellAt('\xFF', "", "f"),
       "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", "a\r\n"},
      {"a DC inside the alignment code",
       CellAt('\x20', kAlign, "Left") + CellAt('\x23', kAlign, "Right"), "Left\r\nRight\r\n",
       "\r\n"},
      {"codes one after another", CellAt('\x22', kAlign + Code('\xD0', "\xDC\xDC") + kAlign, "x"),
       "x\r\n", ""},
      {"a malformed code is text", CellAt('\x23', brokenAlign, "Right") + Cell("next"),
       "\r\nnext\r\n", "next\r\n"},
      {"a code after the text is text", CellAt('\x23', "", "ab" + kAlign) + Cell("next"),
       "ab\r\nnext\r\n", "next\r\n"},
      {"a marker inside a code starts no cell",
       CellAt('\x23', Code('\xD1', Cell("inner")), "outer") + Cell("next"), "outer\r\nnext\r\n",
       "inner\r\nnext\r\n"},
      {"empty text after the codes", CellAt('\x23', kAlign, "") + Cell("x"), "\r\nx\r\n", "x\r\n"},
      {"codes up to the document's end", Cell("kept") + Marker('\x23') + kAlign, "kept\r\n",
       "kept\r\n"},
      {"a code the document's end cuts is text", Marker('\x23') + kAlign.substr(0, 9), "\r\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunScan(c.document, AllMarkers()).lines, c.lines) << c.name;
    EXPECT_EQ(RunScan(c.document).lines, c.fixedLines) << c.name << ", fixed marker";
  }
}

TEST(ScanDocumentTest, AllMarkersAcrossReads) {
  // A marker and its codes at every place across the first read's end, and a code longer
  // than two reads, its DCs and a marker inside.
  const std::string codes = kAlign + Code('\xD9', std::string(9000, '\xDC') + Cell("no"));
  const std::string cell = CellAt('\x23', codes, "Split");
  for (std::size_t before = 0; before <= CELL_START_MARKER.size() + kAlign.size() + 4; ++before) {
    const std::string document = Filler(READ_CHUNK_BYTES - before) + cell + Cell("next");
    Scan scan = RunScan(document, AllMarkers());
    EXPECT_EQ(scan.lines, "Split\r\nnext\r\n") << "bytes in the first read: " << before;
  }
  // Cut off by the document's end, the long code is text: the cell ends at its first DC.
  const std::string cut = Marker('\x23') + codes.substr(0, 6000);
  EXPECT_EQ(RunScan(cut, AllMarkers()).lines, codes.substr(kAlign.size(), 4) + "\r\n");
}

TEST(ScanDocumentTest, CellLongerThanSeveralReads) {
  Scan scan = RunScan(Cell(std::string(9000, 'L')) + Cell("next"));
  std::string lines = std::string(80, 'L') + "__\r\n";
  for (int i = 0; i < 111; ++i) lines += "  " + std::string(80, 'L') + "__\r\n";
  lines += "  " + std::string(40, 'L') + "\r\nnext\r\n";
  EXPECT_EQ(scan.counts.cellCount, 2);
  EXPECT_EQ(scan.counts.maxWidth, 9000u);
  EXPECT_EQ(scan.lines, lines);
}

TEST(ScanDocumentTest, MaximumWidthCountsEscapeTexts) {
  Scan scan = RunScan(Cell("ab") + Cell("a\nb") + Cell("\xC2x\xC2"));
  EXPECT_EQ(scan.counts.maxWidth, 10u);  // 'a', "\013\010", 'b'
}

TEST(ScanDocumentTest, DebugEchoShowsEveryCell) {
  ExtractorSettings settings;
  settings.debugEcho = true;
  const std::string wide(100, 'w');
  Scan redirected = RunScan(Cell("Total") + Cell("") + Cell(wide), settings);
  EXPECT_EQ(redirected.console, "*Total\n*\n*" + std::string(79, 'w') + "\n");
  EXPECT_EQ(redirected.lines,
            "Total\r\n\r\n" + std::string(80, 'w') + "__\r\n  " + std::string(20, 'w') + "\r\n");

  Scan terminal = RunScan(Cell("Total"), settings, {true, false});
  EXPECT_EQ(terminal.console, common::AnsiColors(12, 0) + "*Total\x1b[0m\n");

  settings.debugEcho = false;
  EXPECT_EQ(RunScan(Cell("Total"), settings).console, "");
}

// The pieces of random documents: markers whole and cut short, bytes that come near a
// marker, leading codes whole, cut and malformed, and cell bytes of every kind the cleaning
// and the wrapping treat apart.
const std::vector<std::string> kDocumentPieces = {
    std::string(CELL_START_MARKER),
    std::string(CELL_START_MARKER),
    std::string(CELL_START_MARKER.substr(0, 5)),
    std::string(CELL_START_MARKER.substr(0, 7)),
    std::string(CELL_START_MARKER.substr(3)),
    std::string(1, CELL_END_BYTE),
    std::string(1, CELL_END_BYTE),
    std::string("\0\0\0\x21\x0F\0\0\xDC", 8),
    std::string(1, '\0'),
    "word ",
    " ",
    "\xC3\x0C\xC3",
    "\xC2\x09\xC2",
    "\xC1",
    "\n",
    "\r\n",
    "\xA9\xAA\x83\x90",
    std::string("\xDE\x36\x04\x00\x04\x00\x36\xDE", 8),
    "\xD4",
    "\\013\\010",
    "\\",
    std::string(70, 'w'),
    std::string("\0\0\0\xDC\x0F\0\0\xDC", 8),
    kAlign,
    kAlign,
    kAlign.substr(0, 7),
    kAlign.substr(5),
    Code('\xD0', ""),
    Code('\xE1', std::string(CELL_START_MARKER) + "in\xDC"),
};

// The offset of the first start marker at or after `from`, as settings take them; npos when
// none.
std::size_t FindMarker(const std::string& document, std::size_t from,
                       const ExtractorSettings& settings) {
  for (std::size_t at = from; at + CELL_START_MARKER.size() <= document.size(); ++at) {
    if (IsStartMarker(std::string_view(document).substr(at), settings.allMarkers)) return at;
  }
  return std::string::npos;
}

// What the scan must give: the complete cells found in the whole document at once, each
// cleaned and written by itself.
Scan ModelScan(const std::string& document, const ExtractorSettings& settings) {
  Scan model;
  common::StringSink out;
  common::StringSink screen;
  common::Console console(screen, {});
  for (std::size_t from = 0;;) {
    const std::size_t marker = FindMarker(document, from, settings);
    if (marker == std::string::npos) break;
    std::size_t start = marker + CELL_START_MARKER.size();
    while (settings.allMarkers) {
      const std::size_t code = LeadingCodeSize(std::string_view(document).substr(start));
      if (code == 0 || code > document.size() - start) break;
      start += code;
    }
    const std::size_t end = document.find(CELL_END_BYTE, start);
    if (end == std::string::npos) break;
    const std::string cell = CleanCell(std::string_view(document).substr(start, end - start));
    ++model.counts.cellCount;
    model.counts.maxWidth = std::max(model.counts.maxWidth, cell.size());
    if (settings.debugEcho) EchoCell(cell, console);
    WriteCell(cell, settings, out);
    from = end + 1;
  }
  model.lines = out.text;
  model.console = screen.text;
  return model;
}

// Cells of one, two and more mask blocks, their marked bytes (codes, conversions, a cut)
// at the start, at the end or nowhere, each followed by a marker's zeros: the bits of each
// cell are its own.
TEST(ScanDocumentTest, CellsAroundOneAndTwoMaskBlocks) {
  const std::string pair("\xC3\x0C\xC3");
  for (std::size_t size = 56; size <= 2 * 64 + 8; ++size) {
    for (const std::string& marked : {std::string(), pair, std::string("\xA9\n"), pair + "\xD4"}) {
      const std::string plain(size - marked.size(), 'w');
      const std::string document = Cell(marked + plain) + Cell(plain + marked) + Cell(plain) +
                                   std::string(CELL_START_MARKER) + pair;
      const Scan scan = RunScan(document);
      const Scan model = ModelScan(document, {});
      EXPECT_EQ(scan.lines, model.lines) << size << " " << testing::PrintToString(marked);
      EXPECT_EQ(scan.counts.maxWidth, model.counts.maxWidth) << size;
    }
  }
}

// Random documents read in pieces of random sizes (a read may give less than asked), against
// the model, with and without /ALL: the markers, codes and cells across reads, the masks,
// the cleaning's shortcuts and the one-line writes must all agree with the plain way.
TEST(ScanDocumentTest, MatchesTheModelOnRandomDocuments) {
  std::mt19937 random(2024);
  for (int run = 0; run < 1200; ++run) {
    const int round = run / 2;
    std::string document;
    const std::size_t pieces = random() % (round % 20 == 0 ? 2000 : 300);
    for (std::size_t i = 0; i < pieces; ++i) {
      document += kDocumentPieces[random() % kDocumentPieces.size()];
    }
    if (round % 50 == 0) {
      document += std::string(CELL_START_MARKER) + std::string(9000, 'L') + "\n\xC1 x\xC1";
      document += CELL_END_BYTE;
    }
    if (round % 25 == 0) document += CellAt('\x23', Code('\xD7', std::string(5000, '\xDC')), "x");
    ExtractorSettings settings;
    settings.allMarkers = run % 2 == 1;
    settings.wrap = round % 4 != 0;
    settings.wrapWidth = std::vector<int>{1, 10, 80, 200}[random() % 4];
    settings.continuation = round % 3 == 0 ? "+" : "__";
    settings.debugEcho = round % 7 == 0;
    const bool shortReads = round % 2 == 0;

    Scan scan;
    common::StringSink out;
    common::StringSink screen;
    common::Console console(screen, {});
    std::size_t pos = 0;
    ByteReader read = [&](std::string& buffer, std::size_t count) {
      EXPECT_LE(count, READ_CHUNK_BYTES);
      std::size_t n = std::min(count, document.size() - pos);
      if (shortReads && n > 1) n = 1 + random() % n;
      buffer.append(document, pos, n);
      pos += n;
      return n;
    };
    scan.counts = ScanDocument(settings, document.size(), read, out, console);
    const Scan model = ModelScan(document, settings);
    ASSERT_EQ(scan.counts.cellCount, model.counts.cellCount) << "run " << run;
    ASSERT_EQ(scan.counts.maxWidth, model.counts.maxWidth) << "run " << run;
    ASSERT_EQ(out.text, model.lines) << "run " << run;
    ASSERT_EQ(screen.text, model.console) << "run " << run;
    // The same document taken in place, in chunks of a few sizes (the last copied).
    const std::size_t chunk = std::vector<std::size_t>{1, 9, 100, 4000}[random() % 4];
    const Scan inPlace = RunScanInPlace(document, settings, chunk);
    ASSERT_EQ(inPlace.counts.cellCount, model.counts.cellCount) << "run " << run;
    ASSERT_EQ(inPlace.counts.maxWidth, model.counts.maxWidth) << "run " << run;
    ASSERT_EQ(inPlace.lines, model.lines) << "run " << run;
    ASSERT_EQ(inPlace.console, model.console) << "run " << run;
  }
}

// Bytes in place that read as zeros from some offset on (a mapped file cut short): the scan
// ends there, as the scan of the bytes before them ends.
TEST(ScanDocumentTest, BytesLostInPlaceEndTheDocument) {
  std::string document;
  std::mt19937 random(9);
  while (document.size() < 30000) document += kDocumentPieces[random() % kDocumentPieces.size()];
  for (const std::size_t lost : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                                 std::size_t{12345}, std::size_t{16384}, document.size() - 1}) {
    for (const bool all : {false, true}) {
      ExtractorSettings settings;
      settings.allMarkers = all;
      // Zeros from the lost offset on, as the mapping shows them.
      std::string shown = document.substr(0, lost) + std::string(document.size() - lost, '\0');
      std::uint64_t consumed = 0;
      const Scan inPlace = RunScanInPlace(shown, settings, 4000, [&](std::uint64_t before) {
        EXPECT_GE(before, consumed);  // never back
        consumed = before;
        return std::uint64_t{lost};
      });
      const Scan model = ModelScan(document.substr(0, lost), settings);
      EXPECT_EQ(inPlace.lines, model.lines) << lost << " " << all;
      EXPECT_EQ(inPlace.counts.cellCount, model.counts.cellCount) << lost << " " << all;
    }
  }
}

// An early end in the middle of the document keeps every line of the cells taken before it.
TEST(ScanDocumentTest, AnEarlyEndKeepsTheLinesWritten) {
  const std::string document = Cell("one") + Cell("two") + Filler(5000) + Cell("three");
  common::StringSink out;
  common::StringSink screen;
  common::Console console(screen, {});
  std::size_t pos = 0;
  ByteReader read = [&](std::string& buffer, std::size_t count) {
    if (pos > 0) throw common::RunEnd{common::EXIT_IO_FAILURE, "Cannot read", false};
    const std::size_t n = std::min(count, document.size());
    buffer.append(document, 0, n);
    pos = n;
    return n;
  };
  EXPECT_THROW(ScanDocument({}, document.size(), read, out, console), common::RunEnd);
  EXPECT_EQ(out.text, "one\r\ntwo\r\n");
}

std::string Report(long long cells, std::size_t width) {
  common::StringSink screen;
  common::Console console(screen, {});
  PrintReport({cells, width}, console);
  return screen.text;
}

TEST(PrintReportTest, CountsAndShapes) {
  EXPECT_EQ(Report(12, 40),
            "Cells written:  12   Maximum width: 40 \n"
            "Could be:\n"
            "   Columns  1  Rows   12\n"
            "   Columns  2  Rows    6\n"
            "   Columns  3  Rows    4\n"
            "   Columns  4  Rows    3\n"
            "   Columns  6  Rows    2\n"
            "   Columns 12  Rows    1\n");
  EXPECT_EQ(Report(7, 3),
            "Cells written:  7   Maximum width: 3 \n"
            "Could be:\n"
            "   Columns  1  Rows    7\n"
            "   Columns  7  Rows    1\n");
  EXPECT_EQ(Report(0, 0), "Cells written:  0   Maximum width: 0 \n");
}

TEST(PrintReportTest, WideCountsKeepEveryDigit) {
  EXPECT_EQ(ShapeLine(1, 10000), "   Columns  1  Rows 10000");
  EXPECT_EQ(ShapeLine(15, 120000), "   Columns 15  Rows 120000");
  std::string report = Report(30030, 7);
  EXPECT_TRUE(report.starts_with("Cells written:  30030   Maximum width: 7 \nCould be:\n"));
  EXPECT_NE(report.find("   Columns  1  Rows 30030\n"), std::string::npos);
  EXPECT_NE(report.find("   Columns  3  Rows 10010\n"), std::string::npos);
  EXPECT_NE(report.find("   Columns  5  Rows 6006\n"), std::string::npos);
  EXPECT_NE(report.find("   Columns 15  Rows 2002\n"), std::string::npos);
}

// Runs ExtractCells on `document` written to a file, the output going to `outName`.
std::string ExtractFile(const common::TestDir& dir, const std::string& document,
                        const std::string& outName) {
  ExtractorSettings settings;
  settings.inputFile = dir.WriteFile("doc.wp", document);
  settings.outputFile = dir.Join(outName);
  common::InputFile input;
  input.Open(settings.inputFile, settings.inputFile);
  common::OutputFile output;
  output.Create(settings.outputFile, settings.outputFile);
  common::StringSink screen;
  common::Console console(screen, {});
  ExtractCells(settings, input, output, console);
  EXPECT_FALSE(input.IsOpen());
  EXPECT_FALSE(output.IsOpen());
  return screen.text;
}

TEST(ExtractCellsTest, WritesTheFileAndReports) {
  common::TestDir dir;
  std::string report = ExtractFile(dir, Filler(20) + Cell("left") + Cell("right"), "out.TST");
  EXPECT_EQ(report,
            "Cells written:  2   Maximum width: 5 \n"
            "Could be:\n"
            "   Columns  1  Rows    2\n"
            "   Columns  2  Rows    1\n");
  EXPECT_EQ(common::ReadWholeFile(dir.Join("out.TST")), "left\r\nright\r\n");
}

// A document of several segments goes through the threads; the same lines and report.
TEST(ExtractCellsTest, ALargeDocumentGivesWhatTheScanInOnePieceGives) {
  std::string document;
  std::mt19937 random(5);
  while (document.size() < 3 * SEGMENT_BYTES) {
    document += kDocumentPieces[random() % kDocumentPieces.size()];
  }
  common::TestDir dir;
  const std::string report = ExtractFile(dir, document, "out.TST");
  const Scan whole = RunScan(document);
  EXPECT_EQ(common::ReadWholeFile(dir.Join("out.TST")), whole.lines);
  EXPECT_EQ(report.find("Cells written:  " + std::to_string(whole.counts.cellCount) + " "), 0u);
}

// On one CPU a large document is read in place (mapped); the same lines and report.
TEST(ExtractCellsTest, ALargeDocumentOnOneCpuGivesWhatTheScanGives) {
  std::string document;
  std::mt19937 random(6);
  while (document.size() < MAPPED_DOCUMENT_BYTES + 5000) {
    document += kDocumentPieces[random() % kDocumentPieces.size()];
  }
  common::TestDir dir;
  const std::string report =
      common::OnOneCpu([&] { return ExtractFile(dir, document, "out.TST"); });
  const Scan whole = RunScan(document);
  EXPECT_EQ(common::ReadWholeFile(dir.Join("out.TST")), whole.lines);
  EXPECT_EQ(report.find("Cells written:  " + std::to_string(whole.counts.cellCount) + " "), 0u);
}

TEST(ExtractCellsTest, NoCellLeavesNoOutput) {
  const std::string documents[] = {"", Filler(5000), std::string(CELL_START_MARKER) + "open"};
  for (const std::string& document : documents) {
    common::TestDir dir;
    EXPECT_EQ(ExtractFile(dir, document, "out.TST"), "Cells written:  0   Maximum width: 0 \n");
    EXPECT_FALSE(std::filesystem::exists(dir.Join("out.TST")));
  }
}

TEST(ExtractCellsTest, NoCellLeavesADeviceInPlace) {
  common::TestDir dir;
  // A node of the null device of our own, so that a failure cannot remove the real one.
  const std::string device = dir.Join("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  EXPECT_EQ(ExtractFile(dir, "no cells", "null"), "Cells written:  0   Maximum width: 0 \n");
  EXPECT_TRUE(std::filesystem::is_character_file(device));
}

}  // namespace
}  // namespace extractor
