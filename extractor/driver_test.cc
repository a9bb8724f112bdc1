/*
 * Runs RunExtractor end to end on files in a temporary directory and compares the console text,
 * the exit status and the bytes of the output. The first tests build small documents with Cell and
 * match the whole console text. The corpus tests take their documents through CorpusFile, whose
 * empty result makes them skip, and match only the end of the console text, where the report
 * stands.
 */
#include "extractor/driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/process.h"
#include "common/test_dir.h"
#include "extractor/extract_cells.h"
#include "extractor/extractor_options.h"

namespace extractor {
namespace {

// Spelled out here, not taken from PrintBanner, so a change to the banner's wording or spacing
// must be made in both places. The blank last line belongs to it.
const std::string kBanner =
    "CELLPULL                                                   Last revised 02/21/96\n"
    "NOTE:  This is a temporary program.  It will not be supported for long.\n"
    "See documentation for warnings.  Contact the maintainers with comments.\n"
    "\n";

struct RunResult {
  int status = -1;
  std::string console;
};

// A whole run as main makes it, on a console that is not a terminal.
RunResult RunWith(const std::vector<std::string>& args) {
  common::StringSink screen;
  common::Console console(screen, {});
  RunResult run;
  // RunGuarded turns a common::RunEnd thrown by the run into a status, so early ends and failures
  // can be compared like normal returns.
  run.status = common::RunGuarded(console, [&] { RunExtractor(args, console); });
  run.console = screen.text;
  return run;
}

// The text must not hold CELL_END_BYTE: the scan ends a cell at the first one it meets.
std::string Cell(std::string_view text) {
  return std::string(CELL_START_MARKER) + std::string(text) + CELL_END_BYTE;
}

// Taken from PrintSyntaxHelp itself, so the tests check that the help is printed and where, not
// its wording.
std::string HelpText() {
  common::StringSink screen;
  common::Console console(screen, {});
  PrintSyntaxHelp(console);
  return screen.text;
}

TEST(RunExtractorTest, DocumentWithWrappedCells) {
  common::TestDir dir;
  // The bytes before, between and after the cells must leave no trace in the output. The C3 and C4
  // pairs around "Total" become blanks, which are then trimmed from the cell's ends.
  const std::string document = std::string(300, '\0') + Cell("\xC3\x0C\xC3Total\xC4\x0C\xC4") +
                               "\x01\x02" + Cell("The quick brown fox") +
                               Cell("Line one\nLine two") + Cell("") + std::string(40, '\xDC');
  const std::string input = dir.WriteFile("Tables.wp", document);
  RunResult run = RunWith({"/width=10", "/cont=+", input});
  EXPECT_EQ(run.status, 0);
  // No output is named, so it lands beside the input with the extension TST. The width 24 is that
  // of the cell before wrapping: "Line one" and "Line two" take 8 each, and the line feed becomes
  // the 8 characters \013\010. Four cells allow 1, 2 or 4 columns, the divisors of 4.
  EXPECT_EQ(run.console, kBanner + "Reading: " + input + "\nWriting: " + dir.Join("Tables.TST") +
                             "\nCells written:  4   Maximum width: 24 \n"
                             "Could be:\n"
                             "   Columns  1  Rows    4\n"
                             "   Columns  2  Rows    2\n"
                             "   Columns  4  Rows    1\n");
  // Four cells make six lines: the second and third are each split in two, with "+" ending the
  // first part and two blanks beginning the next, and the empty cell still gets a line of its own.
  EXPECT_EQ(common::ReadWholeFile(dir.Join("Tables.TST")),
            "Total\r\n"
            "The quick+\r\n"
            "  brown fox\r\n"
            "Line one\\013\\010+\r\n"
            "  Line two\r\n"
            "\r\n");
}

TEST(RunExtractorTest, OwnEndsExitWithZero) {
  common::TestDir dir;
  const std::string empty = dir.WriteFile("empty.doc", "");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string console;
  };
  // The console texts show how far each run came: a missing input ends it before "Writing:" is
  // printed, while an empty document goes through to the report, which has no "Could be:" list for
  // zero cells.
  const Case cases[] = {
      {"no input named", {}, kBanner + "Required parameter is missing\n" + HelpText()},
      {"help", {"/?"}, kBanner + HelpText()},
      {"missing input",
       {dir.Join("gone.doc")},
       kBanner + "Reading: " + dir.Join("gone.doc") + "\nCould not find " + dir.Join("gone.doc") +
           "\n"},
      {"empty document",
       {empty},
       kBanner + "Reading: " + empty + "\nWriting: " + dir.Join("empty.TST") +
           "\nCells written:  0   Maximum width: 0 \n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunWith(c.args);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.console, c.console) << c.name;
  }
  // The two are absent for different reasons: empty.TST was created and then deleted by
  // ExtractCells because no cell was written, while the run for gone.doc ended before any output
  // was created.
  EXPECT_FALSE(std::filesystem::exists(dir.Join("empty.TST")));
  EXPECT_FALSE(std::filesystem::exists(dir.Join("gone.TST")));
}

TEST(RunExtractorTest, OutputThatCannotBeCreatedEndsWithStatusOne) {
  common::TestDir dir;
  const std::string input = dir.WriteFile("a.doc", Cell("x"));
  // The directory "missing" does not exist, so creating the file fails after "Writing:" is
  // printed. Unlike the ends above, this failure gives status 1.
  const std::string output = dir.Join("missing/out.txt");
  RunResult run = RunWith({input, output});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, kBanner + "Reading: " + input + "\nWriting: " + output +
                             "\nCannot create " + output + ": No such file or directory\n");
}

// The real documents, outside the project; the tests skip when they are not there.
std::string CorpusDir() {
  // A variable that is set but empty counts as unset, and the path relative to the source
  // directory is used.
  if (const char* env = std::getenv("BOXGRID_CORPUS"); env != nullptr && *env != '\0') {
    return env;
  }
  return std::string(BOXGRID_SOURCE_DIR) + "/../shared/corpus/extractor";
}

// Gives an empty string when the name is not a regular file, which the callers take as the sign to
// skip.
std::string CorpusFile(const std::string& name) {
  std::string path = CorpusDir() + "/" + name;
  return std::filesystem::is_regular_file(path) ? path : std::string();
}

TEST(RunExtractorCorpusTest, TablesMixed) {
  const std::string input = CorpusFile("tables-mixed.wp");
  if (input.empty()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  common::TestDir dir;
  RunResult run = RunWith({input, dir.Join("mixed.txt")});
  EXPECT_EQ(run.status, 0);
  // 20 divides the count too, but lies beyond MAX_REPORT_COLUMNS, so the list stops at 10.
  EXPECT_TRUE(
      run.console.ends_with("Cells written:  20   Maximum width: 4 \n"
                            "Could be:\n"
                            "   Columns  1  Rows   20\n"
                            "   Columns  2  Rows   10\n"
                            "   Columns  4  Rows    5\n"
                            "   Columns  5  Rows    4\n"
                            "   Columns 10  Rows    2\n"))
      << run.console;
  const std::string lines = common::ReadWholeFile(dir.Join("mixed.txt"));
  std::size_t count = 0;
  // Without wrapping each of these cells is one line, so the CR LF pairs must equal the cells
  // counted; p + 2 steps over the pair just found.
  for (std::size_t p = lines.find("\r\n"); p != std::string::npos; p = lines.find("\r\n", p + 2)) {
    ++count;
  }
  EXPECT_EQ(count, 20u);
  EXPECT_TRUE(lines.ends_with("\r\n"));
}

TEST(RunExtractorCorpusTest, DocumentsWithoutMarkedCells) {
  for (const char* name : {"tables-wide-text.wp", "report-no-tables.wp", "letter-no-tables.doc",
                           "later-format-tables.wpd"}) {
    const std::string input = CorpusFile(name);
    if (input.empty()) GTEST_SKIP() << name << " not found in " << CorpusDir();
    common::TestDir dir;
    RunResult run = RunWith({input, dir.Join("out.txt")});
    EXPECT_EQ(run.status, 0) << name;
    // Ending right after the width also shows that no "Could be:" list follows.
    EXPECT_TRUE(run.console.ends_with("\nCells written:  0   Maximum width: 0 \n")) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.Join("out.txt"))) << name;
  }
}

// Every cell with /ALL: those whose marker holds alignment or attributes, after their
// alignment codes, too.
TEST(RunExtractorCorpusTest, AllMarkersTakeEveryCell) {
  const std::string input = CorpusFile("tables-mixed.wp");
  if (input.empty()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  common::TestDir dir;
  RunResult run = RunWith({input, dir.Join("mixed.txt"), "/ALL"});
  EXPECT_EQ(run.status, 0);
  // 37 is prime, so one column is the only shape offered.
  EXPECT_TRUE(run.console.ends_with(
      "Cells written:  37   Maximum width: 52 \nCould be:\n   Columns  1  Rows   37\n"))
      << run.console;
  // A cell of "y" and a line feed before a cut code; one of thirteen C0 codes that the
  // cleaning keeps (a CR in them a blank), the widest.
  std::string codes;
  // k takes the 13 odd values from 1 to 25, each adding 4 bytes: 13 * 4 = 52, the maximum width
  // reported above.
  for (char k = 1; k < 0x1B; k += 2) codes += {'\xC0', k == '\r' ? ' ' : k, '\x08', '\xC0'};
  const std::vector<std::string> cells = {"Table full", "Table", "$$$",  "y\\013\\010", "Left",
                                          "Center",     "Right", "LLLL", "CCCC",        "RRRR",
                                          codes,        "",      "",     "BOLD TEXT",   "",
                                          "",           "",      "",     "Tabulka"};
  std::string lines;
  for (const std::string& cell : cells) lines += cell + "\r\n";
  // Three tables of six cells follow the 19 listed above: 19 + 18 = 37, the count in the report.
  for (int table = 0; table < 3; ++table) lines += "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
  EXPECT_EQ(common::ReadWholeFile(dir.Join("mixed.txt")), lines);
}

TEST(RunExtractorCorpusTest, AllMarkersOnTheOtherDocuments) {
  const std::string wide = CorpusFile("tables-wide-text.wp");
  if (wide.empty()) GTEST_SKIP() << "corpus not found at " << CorpusDir();
  common::TestDir dir;
  RunResult run = RunWith({wide, dir.Join("wide.txt"), "/ALL"});
  // The first line gives the width: 29 letters of two bytes each and 4 single blanks make 62.
  EXPECT_TRUE(
      run.console.ends_with("\nCells written:  14   Maximum width: 62 \nCould be:\n"
                            "   Columns  1  Rows   14\n   Columns  2  Rows    7\n"
                            "   Columns  7  Rows    2\n   Columns 14  Rows    1\n"))
      << run.console;
  // The text as stored, two bytes a character.
  EXPECT_TRUE(common::ReadWholeFile(dir.Join("wide.txt"))
                  .starts_with("!R!a!t!i!o!s !f!o!r !t!w!o !a!r!b!i!t!r!a!r!y !s!e!c!t!i!o!n!s\r\n"
                               "!R!a!t!i!o!s !r!e!l!a!t!i!v!e !t!o !t!h!e !t!h!r!o!a!t\r\n\r\n"));
  for (const char* name :
       {"report-no-tables.wp", "letter-no-tables.doc", "later-format-tables.wpd"}) {
    const std::string input = CorpusFile(name);
    if (input.empty()) GTEST_SKIP() << name << " not found in " << CorpusDir();
    // The option is spelled --all here, and a refused word would end the run before the report.
    // The runs can share out.txt because an output without cells is deleted each time.
    run = RunWith({input, dir.Join("out.txt"), "--all"});
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_TRUE(run.console.ends_with("\nCells written:  0   Maximum width: 0 \n")) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.Join("out.txt"))) << name;
  }
}

}  // namespace
}  // namespace extractor
