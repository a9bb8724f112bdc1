#include "extractor/segmented_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/early_end.h"

namespace extractor {
namespace {

constexpr std::size_t npos = std::string_view::npos;

std::string Cell(std::string_view text) {
  return std::string(CELL_START_MARKER) + std::string(text) + CELL_END_BYTE;
}

const std::string kMarker(CELL_START_MARKER);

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
};

// Random documents, cut into segments of random sizes and scanned by 1 to 3 workers (or by
// this thread, with none) from reads of random sizes, against the scan in one piece.  Long marker
// chains make the segments that only the trace can cut.
TEST(ScanDocumentInSegmentsTest, MatchesTheWholeScanOnRandomDocuments) {
  std::mt19937 random(77);
  for (int round = 0; round < 400; ++round) {
    std::string document;
    const std::size_t pieces = random() % (round % 10 == 0 ? 3000 : 200);
    for (std::size_t i = 0; i < pieces; ++i) document += kPieces[random() % kPieces.size()];
    if (round % 8 == 0) {
      for (int i = 0; i < 60; ++i) document += kMarker;
    }
    if (round % 13 == 0) document += kMarker + std::string(5000, 'L') + CELL_END_BYTE;
    ExtractorSettings settings;
    settings.wrap = round % 3 != 0;
    settings.wrapWidth = std::vector<int>{1, 10, 80}[random() % 3];
    const SegmentPlan plan{1 + random() % 300, random() % 4};
    std::size_t pos = 0;
    common::StringSink out;
    const ExtractionCounts counts = ScanDocumentInSegments(
        settings, document.size(), ReaderOf(document, pos, random() % 2 ? 1 + random() % 50 : 0),
        out, plan);
    const Result whole = WholeScan(document, settings);
    ASSERT_EQ(counts.cellCount, whole.counts.cellCount) << "round " << round;
    ASSERT_EQ(counts.maxWidth, whole.counts.maxWidth) << "round " << round;
    ASSERT_EQ(out.text, whole.lines) << "round " << round;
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

}  // namespace
}  // namespace extractor
