#include "extractor/segmented_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/early_end.h"
#include "common/test_cpus.h"
#include "common/test_no_threads.h"

namespace extractor {
namespace {

constexpr std::size_t npos = std::string_view::npos;

std::string Cell(std::string_view text) {
  return std::string(CELL_START_MARKER) + std::string(text) + CELL_END_BYTE;
}

const std::string kMarker(CELL_START_MARKER);

// A leading code of lead D4 around `inner`.
std::string Code(const std::string& inner) {
  const char length = static_cast<char>(inner.size() + 4);
  return std::string{'\xD4', '\x05', length, '\0'} + inner +
         std::string{length, '\0', '\x05', '\xD4'};
}

// The alignment code that opens most cells of real documents, a DC inside.
const std::string kAlign = Code(std::string("\x1F\0\xDC\x0E", 4));
// A marker of another attribute byte, and one whose attribute byte is the end byte.
const std::string kCentred = std::string("\0\0\0\x22\x0F\0\0\xDC", 8);
const std::string kEndAttribute = std::string("\0\0\0\xDC\x0F\0\0\xDC", 8);
// After a code's closing lead, bytes that make no length of a code.
const std::string kNoCode = std::string("a\x01\0", 3);

struct Result {
  ExtractionCounts counts;
  std::string lines;
};

// The scan in one piece, the reference.
Result WholeScan(const std::string& document, const ExtractorSettings& settings) {
  Result result;
  common::StringSink out;
  common::StringSink screen;
  common::Console console(screen, {});
  std::size_t pos = 0;
  const ByteReader read = [&](std::string& buffer, std::size_t count) {
    const std::size_t n = std::min(count, document.size() - pos);
    buffer.append(document, pos, n);
    pos += n;
    return n;
  };
  result.counts = ScanDocument(settings, document.size(), read, out, console);
  result.lines = out.text;
  return result;
}

// A reader of `document` that gives at most `most` bytes at a time (all asked when 0).
BlockReader ReaderOf(const std::string& document, std::size_t& pos, std::size_t most = 0) {
  return [&document, &pos, most](char* to, std::size_t count) {
    EXPECT_LE(count, READ_CHUNK_BYTES);
    std::size_t n = std::min(count, document.size() - pos);
    if (most > 0) n = std::min(n, most);
    std::copy_n(document.data() + pos, n, to);
    pos += n;
    return n;
  };
}

struct CutCase {
  std::string bytes;
  std::size_t from;
  std::size_t expected;
};

TEST(SegmentCutTest, LastSafeCutSkipsEndBytesThatCloseMarkers) {
  const std::vector<CutCase> cases = {
      {"", 0, npos},
      {"no end byte", 0, npos},
      {"ab\xDC", 0, 3},
      {Cell("x") + "yy", 0, Cell("x").size()},
      {Cell("x") + Cell("y"), 0, 2 * Cell("x").size()},
      {kMarker, 0, npos},                 // its end byte only closes the marker
      {"\xDC" + kMarker + "open", 0, 1},  // the earlier end byte
      {"a\xDC"
       "bc\xDC"
       "d",
       3, 5},  // the last one at or after `from`
      {"a\xDC"
       "bcd",
       2, npos},                           // none at or after `from`
      {kMarker.substr(1) + "\xDC", 0, 8},  // seven bytes short of a marker: safe
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(FindLastSafeCut(c.bytes, c.from), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(SegmentCutTest, LastSafeCutWithAllMarkers) {
  using namespace std::string_literals;
  const std::string centred = kCentred + kAlign + "ab\xDC";
  const std::vector<CutCase> cases = {
      // The code's closing lead and the text "ab" could open a code, but no marker precedes.
      {centred + "zz", 0, centred.size()},
      {"x\xDC" + kCentred, 0, 2},                        // the end byte closes the marker
      {"x\xDC" + kEndAttribute + "a", 0, 2},             // its attribute byte is no cut
      {"x\xDC" + kEndAttribute.substr(0, 5), 0, 2},      // nor one that may be
      {"x\xDC\0\0\0\xDC\x0F\0\0x"s, 0, 6},               // one that is not
      {"x\xDC" + kCentred + kAlign + kNoCode, 0, 2},     // nor the DC inside the code
      {"x\xDC" + kCentred + kAlign.substr(0, 8), 0, 2},  // nor in one cut off
      {"x\xDC" + kCentred + kAlign + kAlign, 0, 2},      // nor in a second code
      {"x\xDC" + kAlign, 0, 9},                          // a code after no marker
      {"x\xDC" + kCentred + "\xD4\x05\x08\0\xDCyy\0\x08\0\x05\xD5"s + kNoCode, 0, 15},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(FindLastSafeCut(c.bytes, c.from, true), c.expected)
        << testing::PrintToString(c.bytes);
  }
  // Without /ALL the attribute bytes and codes are plain bytes.
  EXPECT_EQ(FindLastSafeCut("x\xDC" + kEndAttribute.substr(0, 5), 0), 2 + kEndAttribute.size() - 4);
  EXPECT_EQ(FindLastSafeCut("x\xDC" + kAlign.substr(0, 8), 0), 9u);
}

TEST(SegmentCutTest, TraceFollowsTheScan) {
  const std::vector<CutCase> cases = {
      {"", 0, npos},
      {"abcdefg", 0, npos},                              // could all begin a marker
      {"abcdefghij", 0, 3},                              // the last seven could
      {kMarker + "open", 0, npos},                       // a cell open from the start
      {"xx" + kMarker + "open", 0, 2},                   // before the open cell
      {Cell("a") + Cell("b"), 0, 2 * Cell("a").size()},  // past the last cell
      {kMarker + kMarker + kMarker + "x", 0, 16},        // marker, cell, open marker
      {Cell("a") + "abcdefghijk", 0, Cell("a").size() + 4},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(TraceSafeCut(c.bytes), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(SegmentCutTest, TraceFollowsTheCodesWithAllMarkers) {
  const std::string cell = kCentred + kAlign + "ab\xDC";
  const std::vector<CutCase> cases = {
      {cell + cell + "x", 0, 2 * cell.size()},                   // past the last cell
      {"xx" + kCentred + kAlign, 0, 2},                          // the text not begun
      {"xx" + kCentred + kAlign.substr(0, 9), 0, 2},             // a code cut off
      {"xx" + kCentred + "\xD4\x05\x08", 0, 2},                  // its length word too
      {kCentred + kAlign + "open", 0, npos},                     // open from the start
      {kEndAttribute + "ab\xDC" + std::string(10, 'z'), 0, 14},  // then what cannot begin one
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(TraceSafeCut(c.bytes, true), c.expected) << testing::PrintToString(c.bytes);
  }
}

const std::vector<std::string> kPieces = {
    kMarker,
    kMarker,
    kMarker + kMarker + kMarker,
    kMarker.substr(0, 5),
    kMarker.substr(3),
    std::string(1, CELL_END_BYTE),
    std::string(1, '\0'),
    "word ",
    " ",
    "\xC3\x0C\xC3",
    "\xC1",
    "\n",
    "\\013\\010",
    "\xD4",
    std::string(70, 'w'),
    kCentred,
    kEndAttribute,
    kAlign,
    kAlign,
    kAlign.substr(0, 9),
    kAlign.substr(6),
};

// Random documents, cut into segments of random sizes and scanned by 1 to 3 workers (or by
// this thread, with none) from reads of random sizes and limits, against the scan in one piece,
// with and without /ALL.  Long marker chains make the segments that only the trace can cut, and
// long codes full of end bytes those that the cut finder must look far back in.
TEST(ScanDocumentInSegmentsTest, MatchesTheWholeScanOnRandomDocuments) {
  std::mt19937 random(77);
  for (int run = 0; run < 800; ++run) {
    const int round = run / 2;
    std::string document;
    const std::size_t pieces = random() % (round % 10 == 0 ? 3000 : 200);
    for (std::size_t i = 0; i < pieces; ++i) document += kPieces[random() % kPieces.size()];
    if (round % 8 == 0) {
      for (int i = 0; i < 60; ++i) document += kMarker;
    }
    if (round % 13 == 0) document += kMarker + std::string(5000, 'L') + CELL_END_BYTE;
    if (round % 11 == 0) {
      std::string inner(250, '\xDC');
      inner += kAlign + kCentred;
      document += kCentred + Code(inner) + Code(inner) + "x\xDC";
    }
    ExtractorSettings settings;
    settings.allMarkers = run % 2 == 1;
    settings.wrap = round % 3 != 0;
    settings.wrapWidth = std::vector<int>{1, 10, 80}[random() % 3];
    const SegmentPlan plan{1 + random() % 300, random() % 4, 1 + random() % READ_CHUNK_BYTES};
    std::size_t pos = 0;
    common::StringSink out;
    const ExtractionCounts counts = ScanDocumentInSegments(
        settings, document.size(), ReaderOf(document, pos, random() % 2 ? 1 + random() % 50 : 0),
        out, plan);
    const Result whole = WholeScan(document, settings);
    ASSERT_EQ(counts.cellCount, whole.counts.cellCount) << "run " << run;
    ASSERT_EQ(counts.maxWidth, whole.counts.maxWidth) << "run " << run;
    ASSERT_EQ(out.text, whole.lines) << "run " << run;
  }
}

// Cells whose markers and leading codes (a DC and a marker inside) fall across the reads and
// segments at every place: cut only where the scan is seeking, they give the whole scan's
// lines.
TEST(ScanDocumentInSegmentsTest, CodesAcrossSegmentsWithAllMarkers) {
  std::string document;
  for (int i = 0; i < 12; ++i) {
    document += kCentred + kAlign + Code(std::string(i * 7, '\xDC') + kMarker) + "c" +
                std::to_string(i) + CELL_END_BYTE + std::string(i % 3, 'x');
  }
  ExtractorSettings settings;
  settings.allMarkers = true;
  const Result whole = WholeScan(document, settings);
  ASSERT_EQ(whole.counts.cellCount, 12);
  for (std::size_t segmentBytes = 1; segmentBytes <= 60; ++segmentBytes) {
    for (std::size_t most : {1, 5, 0}) {
      std::size_t pos = 0;
      common::StringSink out;
      const ExtractionCounts counts = ScanDocumentInSegments(
          settings, document.size(), ReaderOf(document, pos, most), out, {segmentBytes, 2});
      EXPECT_EQ(counts.cellCount, 12) << segmentBytes << " " << most;
      EXPECT_EQ(out.text, whole.lines) << segmentBytes << " " << most;
    }
  }
}

// A cell of many segment sizes: the rest of the document goes through the scan in one piece.
TEST(ScanDocumentInSegmentsTest, ALongCellEndsTheSegments) {
  std::string document = Cell("first") + Cell(std::string(5000, 'L'));
  for (int i = 0; i < 100; ++i) document += Cell("after" + std::to_string(i));
  for (std::size_t workers : {1, 3}) {
    std::size_t pos = 0;
    common::StringSink out;
    const ExtractionCounts counts = ScanDocumentInSegments(
        {}, document.size(), ReaderOf(document, pos, 64), out, {100, workers});
    const Result whole = WholeScan(document, {});
    EXPECT_EQ(counts.cellCount, 102);
    EXPECT_EQ(counts.maxWidth, 5000u);
    EXPECT_EQ(out.text, whole.lines);
  }
}

// Where no thread can start, the scan meant for segments runs in one piece on this thread.
TEST(ScanDocumentInSegmentsTest, WithNoThreadScansInOnePiece) {
  std::string document;
  for (int i = 0; i < 200; ++i) document += Cell("cell " + std::to_string(i)) + kCentred;
  const Result whole = WholeScan(document, {});
  const int status = common::RunWithoutThreads([&] {
    std::size_t pos = 0;
    common::StringSink out;
    const ExtractionCounts counts =
        ScanDocumentInSegments({}, document.size(), ReaderOf(document, pos, 64), out, {100, 3});
    return counts.cellCount == 200 && out.text == whole.lines;
  });
  if (status == common::NO_THREADS_UNSUPPORTED) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(status, 0);
}

TEST(ScanDocumentInSegmentsTest, ReadsNoMoreThanTheLength) {
  const std::string document = Cell("one") + Cell("two") + Cell("three");
  std::size_t pos = 0;
  common::StringSink out;
  const std::size_t length = 2 * Cell("one").size();
  ScanDocumentInSegments({}, length, ReaderOf(document, pos), out, {4, 2});
  EXPECT_EQ(out.text, "one\r\ntwo\r\n");
  EXPECT_EQ(pos, length);
}

// A read failure writes every cell read before it, in order, then ends the scan.
TEST(ScanDocumentInSegmentsTest, AReadFailureKeepsTheCellsRead) {
  std::string document;
  for (int i = 0; i < 200; ++i) document += Cell("cell" + std::to_string(i));
  const std::size_t readable = document.size() / 2 + 3;
  std::size_t pos = 0;
  const BlockReader read = [&](char* to, std::size_t count) {
    if (pos >= readable) throw common::RunEnd{common::EXIT_IO_FAILURE, "Cannot read", false};
    const std::size_t n = std::min(count, readable - pos);
    std::copy_n(document.data() + pos, n, to);
    pos += n;
    return n;
  };
  common::StringSink out;
  EXPECT_THROW(ScanDocumentInSegments({}, document.size(), read, out, {64, 3}), common::RunEnd);
  EXPECT_EQ(out.text, WholeScan(document.substr(0, readable), {}).lines);
}

// A sink that fails once it holds `limit` bytes.
class FailingSink : public common::ByteSink {
 public:
  explicit FailingSink(std::size_t limit) : limit_(limit) {}
  void Write(std::string_view bytes) override {
    if (text.size() + bytes.size() > limit_) {
      throw common::RunEnd{common::EXIT_IO_FAILURE, "Cannot write", false};
    }
    text.append(bytes);
  }
  std::string text;

 private:
  std::size_t limit_;
};

// A write failure ends the scan at once, the workers stopped, the lines before it in order.
TEST(ScanDocumentInSegmentsTest, AWriteFailureEndsTheScan) {
  std::string document;
  for (int i = 0; i < 5000; ++i) document += Cell("cell" + std::to_string(i));
  std::size_t pos = 0;
  FailingSink out(1000);
  EXPECT_THROW(ScanDocumentInSegments({}, document.size(), ReaderOf(document, pos), out, {50, 3}),
               common::RunEnd);
  const std::string whole = WholeScan(document, {}).lines;
  EXPECT_EQ(whole.compare(0, out.text.size(), out.text), 0);
  EXPECT_LT(pos, document.size());  // the reading stopped too
}

// A process that may run on one CPU scans on its own thread, whatever the machine has.
TEST(SegmentWorkerCountTest, NoWorkersOnOneAllowedCpu) {
  EXPECT_EQ(common::OnOneCpu([] { return SegmentWorkerCount(); }), 0u);
}

}  // namespace
}  // namespace extractor
