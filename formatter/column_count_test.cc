#include "formatter/column_count.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/keyboard.h"
#include "common/test_no_threads.h"
#include "formatter/run_context.h"
#include "formatter/scan_test_run.h"

namespace formatter {
namespace {

// Random column-count inputs (continued cells, comment lines, codes, blanks, CR LF, a byte
// order mark, lines far longer than a piece, a line that turns to markup, no LF at the end)
// scanned in pieces of a few bytes on workers and in order on one thread: the same files.
TEST(ColumnCountOnWorkers, MatchesTheScanInOrderOnRandomInputs) {
  const std::string_view pieces[] = {"word",     "two words", "  lead", "__",  "x__",      "&H41",
                                     "\\065",    "NULL",      "<BR>",   "<br", ";note",    ":label",
                                     "/*c",      "/=o",       "/x",     "\r",  "\x80\xFF", "12.5",
                                     "\xC3\xA9", " ",         "&",      "\\",  "\t",       "null"};
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    const bool byteOrderMark = random() % 5 == 0;
    if (byteOrderMark) input += "\xEF\xBB\xBF";
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      const int kind = static_cast<int>(random() % 30);
      if (kind == 0) {
        input += std::string(200 + random() % 300, 'L');  // longer than a job may read
      } else if (kind == 1 && random() % 4 == 0) {
        input += "<TABLE>\n<TD>m<TD>n\n<TR><TD>o";  // the rest is markup
      } else {
        const int size = static_cast<int>(random() % 4);
        for (int p = 0; p < size; ++p) input += pieces[random() % std::size(pieces)];
      }
      if (l + 1 < lines || random() % 3 != 0) input += random() % 4 == 0 ? "\r\n" : "\n";
    }
    const int columns = 1 + static_cast<int>(random() % 5);
    const bool utf8 = random() % 3 == 0;
    const std::size_t piece = 1 + random() % 48;
    const auto [inOrder, onWorkers] =
        OutcomesInOrderAndOnWorkers(input, piece, [&](RunContext& ctx) {
          ctx.settings.columnCount = columns;
          ctx.settings.utf8 = utf8;
          ctx.settings.skipByteOrderMark = byteOrderMark;
        });
    ASSERT_EQ(onWorkers, inOrder) << "piece " << piece << " input:\n" << input;
  }
}

// An input of each form that scans on workers: `rows` column-count cells continued over two
// lines, or CSV records with a quoted line end.
struct FormInput {
  InputForm form;
  int columns;
  std::string input;
};

std::vector<FormInput> CountAndCsvInputs(int rows, int columns) {
  FormInput count{InputForm::LINES, columns, {}};
  FormInput csv{InputForm::CSV, 0, {}};
  for (int i = 0; i < rows; ++i) {
    count.input += "cell " + std::to_string(i) + "__\n more\n";
    csv.input += "a," + std::to_string(i) + ",\"q\nr\"\n";
  }
  return {count, csv};
}

// Where no worker thread can start, the column-count and CSV scans meant for workers go on
// in order: the outcome of one thread.
TEST(ColumnCountOnWorkers, WithNoThreadScansInOrder) {
  for (const FormInput& c : CountAndCsvInputs(300, 3)) {
    const auto outcome = [&c](int threads) {
      ScanFileRun run(60);
      run.ctx.settings.inputForm = c.form;
      run.ctx.settings.columnCount = c.columns;
      run.ctx.workerTuning.threads = threads;
      run.ctx.workerTuning.scanPieceSize = 16;
      return run.Outcome(c.input);
    };
    const std::string inOrder = outcome(0);
    const int status = common::RunWithoutThreads([&] { return outcome(3) == inOrder; });
    if (status == common::NO_THREADS_UNSUPPORTED) GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(status, 0) << (c.form == InputForm::CSV ? "CSV" : "column count");
  }
}

// The scan on workers from the input's start.
LineScanStart ScanCountFromStart(RunContext& ctx, const common::InputFile& input,
                                 common::CellStore& store) {
  return ScanCountLinesOnWorkers(ctx, input, store);
}

struct ResumeCase {
  const char* name;
  std::string input;
  std::size_t piece;
  std::uint64_t offset;  // where the scan in order goes on
  int column;
  std::size_t records;  // stored on workers
};

void PrintTo(const ResumeCase& c, std::ostream* os) {
  *os << c.name;
}

class ColumnCountResume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ColumnCountResume, StoresThePiecesBeforeAndGoesOnInOrder) {
  const ResumeCase& c = GetParam();
  ScanFileRun run;
  run.ctx.settings.columnCount = 2;
  run.ctx.workerTuning.threads = 2;
  run.ctx.workerTuning.scanPieceSize = c.piece;
  std::uint64_t records = 0;
  const LineScanStart start = run.ScanOpened(c.input, ScanCountFromStart, records);
  EXPECT_EQ(start.offset, c.offset);
  EXPECT_EQ(start.column, c.column);
  EXPECT_EQ(records, c.records);
}

const std::string kTen = "aaaaaaaaa\n";  // ten bytes a line

INSTANTIATE_TEST_SUITE_P(
    ColumnCountOnWorkers, ColumnCountResume,
    ::testing::Values(ResumeCase{"WholeFile", kTen + kTen + kTen, 8, 30, 1, 3},
                      ResumeCase{"ContinuedCellsStayInOnePiece", "a__\nb__\nc\nd\n", 2, 12, 2, 2},
                      // The piece holding the markup line is scanned in order from its first line.
                      ResumeCase{"MarkupLine", kTen + kTen + "<TABLE>\n" + kTen, 10, 20, 2, 2},
                      // A line longer than a job may read: the scan in order takes it.
                      ResumeCase{"LongLine",
                                 kTen + kTen + kTen + std::string(5000, 'x') + "\n" + kTen, 10, 30,
                                 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// From a line in the middle, where no cell is pending, in the column reached there.
TEST(ColumnCountOnWorkers, StartsAtAGivenLineInTheColumnReached) {
  ScanFileRun run;
  run.ctx.settings.columnCount = 3;
  run.ctx.workerTuning.threads = 2;
  run.ctx.workerTuning.scanPieceSize = 4;
  std::uint64_t records = 0;
  const LineScanStart next = run.ScanOpened(
      kTen + kTen + kTen + kTen,
      [](RunContext& ctx, const common::InputFile& input, common::CellStore& store) {
        return ScanCountLinesOnWorkers(ctx, input, store, {10, 2});
      },
      records);
  EXPECT_EQ(next.offset, 40u);
  EXPECT_EQ(next.column, 2);  // columns 3, 1, 2
  EXPECT_EQ(records, 3u);
}

// A small file, one thread, or markup input (no column count): nothing scanned here.
TEST(ColumnCountOnWorkers, ScansNothingWhenTheRunDoesNotQualify) {
  for (int variant = 0; variant < 3; ++variant) {
    ScanFileRun run;
    run.ctx.settings.columnCount = variant == 2 ? 0 : 3;
    run.ctx.workerTuning.threads = variant == 1 ? 0 : 2;
    run.ctx.workerTuning.minScanSize = variant == 0 ? 1000 : 0;
    std::uint64_t records = 0;
    EXPECT_EQ(run.ScanOpened(kTen + kTen, ScanCountFromStart, records).offset, 0u);
    EXPECT_EQ(records, 0u);
  }
}

// Escape while pieces are scanned on workers (column-count lines, CSV records): the run
// ends as on one thread, no thread or scratch file left behind.
TEST(ColumnCountOnWorkers, EscapeEndsTheScanOnWorkers) {
  for (const FormInput& c : CountAndCsvInputs(2000, 2)) {
    ScanFileRun run;
    common::ScriptedKeyboard escape({common::KEY_ESCAPE});
    RunContext ctx(run.console, escape);
    ctx.settings = run.ctx.settings;
    ctx.settings.inputForm = c.form;
    ctx.settings.columnCount = c.columns;
    ctx.workerTuning = run.ctx.workerTuning;
    ctx.workerTuning.threads = 3;
    ctx.workerTuning.scanPieceSize = 256;
    run.work.WriteFile("in.txt", c.input);
    int status = 0;
    try {
      ScanInput(ctx);
    } catch (const common::RunEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, EXIT_ESCAPE);
    EXPECT_TRUE(run.TmpEmpty());
  }
}

}  // namespace
}  // namespace formatter
