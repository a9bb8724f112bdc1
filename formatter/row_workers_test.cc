#include "formatter/row_workers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/keyboard.h"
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
                 std::size_t storeBuffer = 1 << 16) {
  common::NoKeyboard keys;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  RunContext ctx(console, keys);
  common::StringSink output;
  ctx.output = &output;
  ctx.settings = table.settings;
  ctx.workerTuning = tuning;
  common::CellStore store(storeBuffer);
  store.Create(::testing::TempDir());
  for (const StoredCell& cell : table.cells) {
    store.Append(cell.column, cell.align, cell.text, cell.dataText);
  }
  RenderTable(ctx, store);
  return {output.text, consoleText.text, ctx.page.linesOnPage};
}

// The threaded measure and row pass write what one thread writes, line by line or in
// gathered rows, whatever the job sizes:
// jobs of one cell, jobs cut inside and between rows, output limits small enough that the
// writing thread renders some rows itself, and store pieces of one record or of many.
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
    // A small write buffer cuts the store into many pieces for the measuring workers.
    const RunResult got = Render(table, threaded, static_cast<std::size_t>(16 + i % 7 * 30));
    ASSERT_EQ(got.output, expected.output) << "table " << i;
    ASSERT_EQ(got.console, expected.console) << "table " << i;
    ASSERT_EQ(got.lines, expected.lines) << "table " << i;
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
