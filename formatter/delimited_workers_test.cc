#include "formatter/delimited_workers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/files.h"
#include "formatter/scan_test_run.h"

namespace formatter {
namespace {

// Random /TSV and /CSV inputs (quoted fields holding line breaks, doubled quotes and quote
// line patterns, lone CRs, comment lines at the top and further on, empty lines, a byte
// order mark, rows of more than 20 fields, a quote left open, records far longer than a
// piece) read in pieces of a few bytes on workers and in order on one thread: the same
// outcome, byte for byte.
TEST(DelimitedOnWorkers, MatchesTheScanInOrderOnRandomInputs) {
  const std::string_view fields[] = {
      "a",      "two words", "\"q\"",     "\"x\ny\"", "\"x\r\ny\"", "\"\"\"\"", "\"a\"\"\n\"b\"",
      "\"\n\"", "",          " ",         "12.5",     "\"open",     "x\ry",     ";c",
      "/=o",    "\xC3\xA9",  "\"q\"tail", "\t",       "\"a,b\""};
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    const bool csv = random() % 2 == 0;
    std::string input;
    const bool byteOrderMark = random() % 5 == 0;
    if (byteOrderMark) input += "\xEF\xBB\xBF";
    const int records = 1 + static_cast<int>(random() % 30);
    for (int r = 0; r < records; ++r) {
      const int kind = static_cast<int>(random() % 40);
      if (kind == 0) {
        input += std::string(300 + random() % 300, 'L');  // longer than a job may read
      } else if (kind == 1) {
        for (int f = 0; f < 22; ++f) input += csv ? "f," : "f\t";
      } else {
        const int count = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < count; ++f) {
          if (f > 0) input += csv ? "," : "\t";
          input += fields[random() % std::size(fields)];
        }
      }
      if (r + 1 < records || random() % 3 != 0) {
        const int end = static_cast<int>(random() % 6);
        input += end == 0 ? "\r\n" : end == 1 && csv ? "\r" : "\n";
      }
    }
    const std::size_t piece = 1 + random() % 48;
    const bool utf8 = random() % 3 == 0;
    const auto [inOrder, onWorkers] =
        OutcomesInOrderAndOnWorkers(input, piece, [&](RunContext& ctx) {
          ctx.settings.inputForm = csv ? InputForm::CSV : InputForm::TSV;
          ctx.settings.utf8 = utf8;
          ctx.settings.skipByteOrderMark = byteOrderMark;
        });
    ASSERT_EQ(onWorkers, inOrder) << (csv ? "CSV" : "TSV") << ", piece " << piece << ", input:\n"
                                  << input;
  }
}

struct ResumeCase {
  const char* name;
  InputForm form;
  std::string input;
  std::size_t piece;
  std::uint64_t offset;  // where the scan in order goes on
  std::uint64_t line;
  std::size_t records;  // stored on workers
};

void PrintTo(const ResumeCase& c, std::ostream* os) {
  *os << c.name;
}

class DelimitedResume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(DelimitedResume, StoresThePiecesBeforeAndGoesOnInOrder) {
  const ResumeCase& c = GetParam();
  ScanFileRun run;
  run.ctx.settings.inputForm = c.form;
  run.ctx.workerTuning.threads = 2;
  run.ctx.workerTuning.scanPieceSize = c.piece;
  std::uint64_t records = 0;
  const DelimitedScanStart start = run.ScanOpened(c.input, ScanDelimitedOnWorkers, records);
  EXPECT_EQ(start.offset, c.offset);
  EXPECT_EQ(start.line, c.line);
  EXPECT_EQ(records, c.records);
}

const std::string kRow = "aa,\"b\nb\"\n";  // nine bytes, two lines, two cells

INSTANTIATE_TEST_SUITE_P(
    DelimitedOnWorkers, DelimitedResume,
    ::testing::Values(ResumeCase{"WholeFile", InputForm::CSV, kRow + kRow + kRow, 4, 27, 7, 6},
                      ResumeCase{"TsvLines", InputForm::TSV, "a\tb\nc\n\nd\n", 2, 9, 5, 4},
                      // The row with too many fields is read in order, and so is all after it.
                      ResumeCase{"TooManyColumns", InputForm::CSV,
                                 kRow + std::string(30, ',') + "x\n" + kRow, 9, 9, 3, 2},
                      // A quote left open at the end: its line is counted in order.
                      ResumeCase{"UnclosedQuote", InputForm::CSV, kRow + kRow + "\"open\n", 9, 18,
                                 5, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace formatter
