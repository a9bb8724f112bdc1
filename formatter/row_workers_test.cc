#include "formatter/row_workers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/keyboard.h"
#include "common/test_no_threads.h"
#include "formatter/layout.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

struct StoredCell {
  int column;
  int align;
  std::string text;
  bool dataText;
};

// A random table and the settings it is written with.
struct RandomTable {
  Settings settings;
  std::vector<StoredCell> cells;
};

// Pieces that stress cutting, alignment and measuring: blanks, breaks, rules, TABs,
// numbers, long words, UTF-8 of several widths, ill-formed bytes and controls.
const std::vector<std::string> PIECES = {
    "a",
    "bb",
    "word",
    "longerwordthatneedsacut",
    " ",
    "  ",
    "\x01",
    "\x02",
    "\t",
    "12",
    "3.25",
    "-1,000",
    "$4",
    ".5",
    "\xC3\xA9",
    "\xE6\x9D\xB1",
    "\xF0\x9F\x91\x8D",
    "e\xCC\x81",
    "\xFF",
    "\x03",
    std::string(1, '\0'),
    "\n",
    "\r\n",
    "x y z",
};

RandomTable MakeTable(std::mt19937& random) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  RandomTable t;
  Settings& s = t.settings;
  const std::vector<std::string> borders = {"D", "DV", "S", "SV", "T", "TV", "B", "N"};
  s.border = borders[static_cast<std::size_t>(pick(0, 7))];
  const char style = s.border.front();
  s.borderSetStart = style == 'T' ? 1 : style == 'S' ? 6 : style == 'D' ? 11 : 16;
  s.buffer = pick(0, 2);
  s.width = pick(10, 120);
  s.pageWidth = pick(0, 1) ? 1 : 160;  // centred or not
  s.rule = pick(0, 1) ? "-" : "=*";
  s.utf8 = pick(0, 1) == 1;
  s.lineFeedOnly = pick(0, 1) == 1;
  const AlignCode aligns[] = {ALIGN_ASIS, ALIGN_LEFT, ALIGN_JUSTIFY, ALIGN_CENTER, ALIGN_RIGHT};
  s.alignDefault = aligns[pick(0, 4)];
  s.alignHeader = aligns[pick(0, 4)];
  s.alignStub = aligns[pick(0, 4)];
  s.alignNumeric = pick(0, 2) == 0 ? ALIGN_DECIMAL : aligns[pick(0, 4)];
  if (pick(0, 3) == 0) s.columnAdjust = "+3-1@9";

  const int columns = pick(1, 7);
  const int rows = pick(1, 80);
  for (int r = 0; r < rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      if (pick(0, 9) == 0) continue;  // a missing cell
      std::string text;
      for (int p = pick(0, 6); p > 0; --p) text += PIECES[static_cast<std::size_t>(pick(0, 23))];
      const int column = pick(0, 40) == 0 ? pick(0, 1) * 21 : c;  // now and then out of range
      t.cells.push_back({column, pick(1, 6), text, pick(0, 4) == 0});
    }
  }
  return t;
}

// Everything a table run writes.
struct RunResult {
  std::string output;
  std::string console;
  long long lines = 0;
};

RunResult Render(const RandomTable& table, const WorkerTuning& tuning,
                 std::size_t storeBuffer = 1 << 16, bool measureAsWritten = false,
                 std::size_t markInterval = 1 << 14, std::size_t mostMarks = 1 << 17) {
  common::NoKeyboard keys;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  RunContext ctx(console, keys);
  common::StringSink output;
  ctx.output = &output;
  ctx.settings = table.settings;
  ctx.workerTuning = tuning;
  common::CellStore store(storeBuffer, markInterval, mostMarks);
  store.Create(::testing::TempDir());
  MeasureAsWritten measuring(ctx, store);
  if (measureAsWritten) {
    store.Watch(&measuring);
    ctx.measuring = &measuring;
  }
  for (const StoredCell& cell : table.cells) {
    store.Append(cell.column, cell.align, cell.text, cell.dataText);
  }
  RenderTable(ctx, store);
  store.Watch(nullptr);
  return {output.text, consoleText.text, ctx.page.linesOnPage};
}

// The threaded measure and row pass write what one thread writes, line by line or in
// gathered rows, whatever the job sizes: jobs of one record, jobs that begin inside a row
// or hold no row start, rows read on far past a job's end, output limits small enough that
// the writing thread renders some rows itself, and store pieces and marks of one record or
// of many.
TEST(RowWorkersTest, WriteWhatOneThreadWrites) {
  std::mt19937 random(20261221);
  for (int i = 0; i < 400; ++i) {
    const RandomTable table = MakeTable(random);
    WorkerTuning plain;
    plain.threads = 0;
    plain.gatherRows = i % 2 == 0;  // line by line, or rows gathered on one thread
    WorkerTuning threaded;
    threaded.threads = 1 + i % 4;
    threaded.minCells = 0;
    threaded.jobTextSize = static_cast<std::size_t>(1 + (i * 37) % 300);
    threaded.jobOutputSize = i % 3 == 0 ? static_cast<std::size_t>((i * 53) % 3000) : 1 << 20;
    threaded.measurePieceSize = static_cast<std::size_t>(i % 5 * 40);
    const RunResult expected = Render(table, plain);
    // A small write buffer cuts the store into many pieces for the measuring workers, and
    // records longer than it go straight to the file.
    const std::size_t storeBuffer = static_cast<std::size_t>(16 + i % 7 * 30);
    const RunResult got = Render(table, threaded, storeBuffer);
    ASSERT_EQ(got.output, expected.output) << "table " << i;
    ASSERT_EQ(got.console, expected.console) << "table " << i;
    ASSERT_EQ(got.lines, expected.lines) << "table " << i;
    // Marks inside a large write buffer, a few records apart or one, all of them or the
    // first few; or the first record's alone, the stretch after it cut where the jobs are
    // handed out.
    const RunResult marked =
        Render(table, threaded, 1 << 16, false, static_cast<std::size_t>(1 + (i * 29) % 120),
               i % 2 == 0 ? 1 << 17 : static_cast<std::size_t>(i % 5));
    ASSERT_EQ(marked.output, expected.output) << "table " << i;
    ASSERT_EQ(marked.lines, expected.lines) << "table " << i;
    const RunResult cut = Render(table, threaded, 1 << 16);
    ASSERT_EQ(cut.output, expected.output) << "table " << i;
    ASSERT_EQ(cut.lines, expected.lines) << "table " << i;
    // Measured as the store writes: on this thread, then on workers from a cell count on,
    // in runs of one piece or of several.
    WorkerTuning watched = i % 3 == 0 ? plain : threaded;
    watched.minCells = static_cast<std::uint64_t>(i % 4 * 15);
    watched.measureWrittenSize = static_cast<std::size_t>(i % 5 * 100);
    const RunResult measured = Render(table, watched, storeBuffer, true);
    ASSERT_EQ(measured.output, expected.output) << "table " << i;
    ASSERT_EQ(measured.console, expected.console) << "table " << i;
  }
}

// Where no worker thread can start, the measures (before the row pass and as written) and
// the row pass run on this thread and write what one thread writes.
TEST(RowWorkersTest, WithNoThreadTheTableIsWrittenHere) {
  std::mt19937 random(7);
  std::vector<RandomTable> tables;
  std::vector<RunResult> expected;
  WorkerTuning plain;
  plain.threads = 0;
  WorkerTuning threaded;
  threaded.threads = 3;
  threaded.minCells = 0;
  threaded.jobTextSize = 40;
  threaded.measurePieceSize = 60;
  threaded.measureWrittenSize = 60;
  for (int i = 0; i < 20; ++i) {
    tables.push_back(MakeTable(random));
    expected.push_back(Render(tables.back(), plain));
  }
  const int status = common::RunWithoutThreads([&] {
    for (std::size_t i = 0; i < tables.size(); ++i) {
      for (const bool asWritten : {false, true}) {
        const RunResult got = Render(tables[i], threaded, 64, asWritten);
        if (got.output != expected[i].output || got.console != expected[i].console ||
            got.lines != expected[i].lines) {
          return false;
        }
      }
    }
    return true;
  });
  if (status == common::NO_THREADS_UNSUPPORTED) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(status, 0);
}

// A store emptied for a new table measures that table alone, and a measure is taken once.
TEST(RowWorkersTest, MeasureAsWrittenFollowsTheStore) {
  common::NoKeyboard keys;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  RunContext ctx(console, keys);
  for (const int threads : {0, 2}) {
    ctx.workerTuning.threads = threads;
    ctx.workerTuning.minCells = 0;
    ctx.workerTuning.measureWrittenSize = 100;
    common::CellStore store(32);
    store.Create(::testing::TempDir());
    MeasureAsWritten measuring(ctx, store);
    store.Watch(&measuring);
    for (int r = 0; r < 50; ++r) store.Append(1 + r % 2, 1, "a much longer first table cell");
    store.Clear();
    for (int r = 0; r < 50; ++r) store.Append(1 + r % 3, 1, r == 40 ? "widest" : "abc");
    store.Rewind();
    TableMeasure measure;
    ASSERT_TRUE(measuring.Take(store, measure));
    EXPECT_EQ(measure.columnCount, 3);
    EXPECT_EQ(measure.columns.widest[1], 3);
    EXPECT_EQ(measure.columns.widest[2], 6);
    EXPECT_EQ(measure.largest, 6u);
    EXPECT_FALSE(measuring.Take(store, measure));
    common::CellStore other;
    EXPECT_FALSE(measuring.Take(other, measure));
    store.Watch(nullptr);
  }
}

TEST(RowWorkersTest, PagingEchoAndLongCellsStayOnOneThread) {
  common::NoKeyboard keys;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  RunContext ctx(console, keys);
  ctx.workerTuning.largestCellSize = 10;
  EXPECT_TRUE(RowWorkersFit(ctx, 10));
  EXPECT_FALSE(RowWorkersFit(ctx, 11));
  ctx.settings.pageLength = 60;
  EXPECT_FALSE(RowWorkersFit(ctx, 1));
  ctx.settings.pageLength = 0;
  ctx.settings.debug = true;
  EXPECT_FALSE(RowWorkersFit(ctx, 1));
}

TEST(RowWorkersTest, SmallTablesGetNoWorkers) {
  common::NoKeyboard keys;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  RunContext ctx(console, keys);
  EXPECT_EQ(WorkersFor(ctx, ctx.workerTuning.minCells - 1), 0u);
  ctx.workerTuning.threads = 3;
  EXPECT_EQ(WorkersFor(ctx, ctx.workerTuning.minCells), 3u);
  ctx.workerTuning.threads = 0;
  EXPECT_EQ(WorkersFor(ctx, ctx.workerTuning.minCells), 0u);
}

}  // namespace
}  // namespace formatter
