/*
 * Checks the delimited reader against rows computed by Python for the same bytes, then its
 * preamble handling and the scan into a cell store. ReadAll and Reference both reduce an input to
 * the same shape: the stored cells of each row with text, then a "fields=N" word, so that whole
 * results compare with ==. The fill callbacks decide how the bytes are cut up, which lets small
 * inputs exercise every refill boundary. The comparisons need python3 on the path; without it the
 * reference is empty and they fail instead of passing unnoticed.
 */
#include "formatter/delimited_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/early_end.h"
#include "common/keyboard.h"
#include "common/test_dir.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// What the reader gives for `input`, `chunk` bytes per fill: the rows holding text.
Rows ReadAll(InputForm form, char delimiter, const std::string& input, std::size_t chunk,
             std::uint64_t* unclosedLine = nullptr) {
  std::size_t pos = 0;
  DelimitedReader reader(form, delimiter, [&](char* to, std::size_t room) {
    // The smallest of the three limits counts; once the input is used up it is 0, which the reader
    // takes as the end. With a chunk of 1, a CR and its LF, or the two quotes of a doubled quote,
    // arrive in different fills.
    const std::size_t n = std::min({room, chunk, input.size() - pos});
    std::memcpy(to, input.data() + pos, n);
    pos += n;
    return n;
  });
  Rows rows;
  DelimitedRecord record;
  while (reader.ReadRecord(record)) {
    if (record.textColumn == 0) continue;
    // A record may count more fields than it stores, so the copy is capped to stay inside the
    // array. Thirty commas and an x give 20 empty cells and "fields=31". Index 0 of the cells is
    // not a column.
    const auto stored = std::min<std::int64_t>(record.fields, MAX_COLUMNS);
    std::vector<std::string> row(record.cells.begin() + 1, record.cells.begin() + 1 + stored);
    row.push_back("fields=" + std::to_string(record.fields));
    rows.push_back(row);
  }
  // Asked for only after the loop, since a quote is known to be unclosed only once the input has
  // ended.
  if (unclosedLine != nullptr) *unclosedLine = reader.UnclosedQuoteLine();
  return rows;
}

// Two hex digits per byte let quotes, line breaks and bytes above 7F pass unchanged through the
// shell and the script's arguments.
std::string Hex(std::string_view bytes) {
  std::string out;
  char two[3];
  // The bytes must be unsigned: a negative char would print as ffffffe9 instead of e9, and the
  // three-byte buffer would keep just "ff".
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

std::string Unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The reference: Python 3 on the same bytes -- csv.reader (Latin-1, newline='', the default
// dialect with the delimiter) for CSV, lines cut at LF less one CR before it and split at
// TAB for TSV.
// Line breaks inside CSV fields become LF, rows without text are dropped, as the reader does;
// each row ends with its field count, cells past 20 are not compared.
constexpr const char* kReference = R"(
import csv, io, re, sys
csv.field_size_limit(sys.maxsize)
form, delim, data = sys.argv[1], bytes.fromhex(sys.argv[2]).decode('latin-1'), bytes.fromhex(sys.argv[3])
if form == 'csv':
    rows = list(csv.reader(io.StringIO(data.decode('latin-1'), newline=''), delimiter=delim))
else:
    lines = [l[:-1] if l.endswith(b'\r') else l for l in data.split(b'\n')]
    last = data.split(b'\n')[-1]
    lines[-1:] = [last] if last else []
    rows = [[c.decode('latin-1') for c in l.split(b'\t')] for l in lines]
for row in rows:
    if form == 'csv':
        row = [re.sub('\r\n|\r|\n', '\n', c) for c in row]
    if any(ch not in ' \n' for c in row for ch in c):
        print(' '.join([c.encode('latin-1').hex() or '-' for c in row[:20]] + ['fields=%d' % len(row)]))
)";

// Writes the script to a temporary directory, runs it on the hex of the input and turns each
// printed line back into a row. The script must be closed before python3 starts, or its text could
// still sit in the stdio buffer.
Rows Reference(InputForm form, char delimiter, const std::string& input) {
  common::TestDir dir;
  const std::string script = dir.Path() + "/reference.py";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(kReference, f);
    std::fclose(f);
  }
  const std::string command = "python3 " + script + (form == InputForm::CSV ? " csv " : " tsv ") +
                              Hex(std::string(1, delimiter)) + " '" + Hex(input) + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // A missing python3 does not show here, because popen starts a shell; it shows as empty output.
  // Both cases return no rows, which the callers assert against.
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  Rows rows;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string> row;
    std::size_t start = 0;
    for (;;) {
      std::size_t blank = line.find(' ', start);
      // At the last word `blank` is npos, and the huge count is cut by substr to the rest of the
      // line.
      std::string word = line.substr(start, blank - start);
      // "6162 - fields=2" becomes "ab", "" and "fields=2". Hex digits contain neither "-" nor "=",
      // so the three kinds of word cannot be confused.
      row.push_back(word.starts_with("fields=") ? word : word == "-" ? "" : Unhex(word));
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

struct ReadCase {
  const char* name;
  std::string input;
  char delimiter = ',';
  std::uint64_t unclosedLine = 0;  // CSV only
};

const ReadCase kCsvCases[] = {
    {"quoted fields", "\"a\",\"b\"\n\"\",x\n"},
    {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n"},
    {"separators in quotes", "\"a,b\",c,\"d,\"\n"},
    {"line breaks in quotes", "\"l1\nl2\",\"l3\r\nl4\",\"l5\rl6\",\"\r\r\n\n\"\nnext\n"},
    {"CR LF records", "a,b\r\nc,d\r\n\r\ne\r\n"},
    {"lone CR records", "a\rb,c\r\rd"},
    {"ragged rows", "a\nb,c,d\n,e\n,,,f,\n"},
    {"Latin-1 bytes", "\xe9t\xe9,\xff\x80,\"\xa0\"\n"},
    {"quote inside an unquoted field", "ab\"c,d\",e\"\"f\n"},
    {"text after the closing quote", "\"ab\"cd,\"x\" y,\"q\"\"\"z\n"},
    {"blank before a quote", " \"a,b\",c\n"},
    {"no line end at the end", "a,b\nc,"},
    {"control bytes are characters", "\x01,\x02\x00z,\t\n"},
    {"blank rows skipped", "  , \n\"\n\",\"\"\n ,x\n,,\n"},
    {"other delimiter", "a;\"b;c\",d,e\n", ';'},
    {"TAB as the delimiter", "a\t\"b\tc\"\td\n", '\t'},
    {"more than twenty fields", std::string(30, ',') + "x\n" + "1,2,3\n"},
    {"unclosed quote at the end", "a,b\nc,\"open\nstill, open\"\"\n", ',', 2},
    {"unclosed quote alone", "x\n\n\"", ',', 3},
    {"unclosed quote after CR lines", "x\r\ny\rz,\"q\r\nr", ',', 2},
};

TEST(DelimitedReaderTest, CsvCellsAreThoseOfPythonsCsvReader) {
  for (const ReadCase& c : kCsvCases) {
    const Rows expected = Reference(InputForm::CSV, c.delimiter, c.input);
    // A new case needs at least one row with text, or it fails here even when python3 works.
    ASSERT_FALSE(expected.empty()) << c.name << ": no reference (python3 missing?)";
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
      std::uint64_t unclosed = 0;
      EXPECT_EQ(ReadAll(InputForm::CSV, c.delimiter, c.input, chunk, &unclosed), expected)
          << c.name << ", chunk " << chunk;
      EXPECT_EQ(unclosed, c.unclosedLine) << c.name;
    }
  }
}

// One CR is dropped, and only before an LF: "b\rc\r\r\n" gives "b\rc\r", and a final "b\r" without
// LF keeps its CR.
const ReadCase kTsvCases[] = {
    {"cells at TAB", "a\tb\tc\n\td\n"},
    {"CR before LF dropped, others kept", "a\r\nb\rc\r\r\n\r\n"},
    {"quotes are text", "\"a\tb\"\t\"\"\"\n"},
    {"ragged and blank rows", "a\n\t\t\n \t \nb\tc\t\td\n\n"},
    {"no line end at the end", "a\tb"},
    {"CR at the end without LF", "a\r\nb\r"},
    {"Latin-1 and control bytes", "\xe9\x01\t\x02\x00\n"},
    {"more than twenty fields", std::string(24, '\t') + "x\ny\n"},
};

TEST(DelimitedReaderTest, TsvCellsAreTheLinesCutAtTab) {
  for (const ReadCase& c : kTsvCases) {
    const Rows expected = Reference(InputForm::TSV, '\t', c.input);
    ASSERT_FALSE(expected.empty()) << c.name << ": no reference (python3 missing?)";
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 16}) {
      EXPECT_EQ(ReadAll(InputForm::TSV, ',', c.input, chunk), expected) << c.name;
    }
  }
}

TEST(DelimitedReaderTest, ReadsAFieldLargerThanItsBuffer) {
  const std::string big(3 << 20, 'x');
  // The quoted field has 6,291,457 characters, two runs of 3 << 20 and the LF between them. At
  // 65,536 bytes a fill it takes at least 97 fills, so the cell must grow across them.
  const Rows rows = ReadAll(InputForm::CSV, ',', "\"" + big + "\n" + big + "\",y\n", 1 << 16);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], big + "\n" + big);
  EXPECT_EQ(rows[0][1], "y");
}

// The top of the input: comment and option lines and rows without text, up to the first
// data row; after it every line is data.
TEST(DelimitedReaderTest, PreambleEndsAtTheFirstDataRow) {
  // The empty line and the row of blank cells are skipped without ending the preamble, so ":x"
  // after them is still passed on as a comment line.
  const std::string input = "/=/W=60\n;note\n\n,\" \"\n:x\n/*y\n/=Caption\nh1,h2\n/=/X\n;z\n";
  std::size_t pos = 0;
  DelimitedReader reader(InputForm::CSV, ',', [&](char* to, std::size_t room) {
    const std::size_t n = std::min(room, input.size() - pos);
    std::memcpy(to, input.data() + pos, n);
    pos += n;
    return n;
  });
  std::vector<std::string> lines;
  DelimitedRecord record;
  ASSERT_TRUE(
      ReadPreamble(reader, record, [&](std::string_view line) { lines.emplace_back(line); }));
  EXPECT_EQ(lines, (std::vector<std::string>{"/=/W=60", ";note", ":x", "/*y", "/=Caption"}));
  // ReadPreamble has already read the first data row into `record`; it must be used before the
  // next ReadRecord overwrites it.
  EXPECT_EQ(record.cells[1], "h1");
  ASSERT_TRUE(reader.ReadRecord(record));
  EXPECT_EQ(record.cells[1], "/=/X");
  ASSERT_TRUE(reader.ReadRecord(record));
  EXPECT_EQ(record.cells[1], ";z");
  EXPECT_FALSE(reader.ReadRecord(record));
}

struct ScanResult {
  int status = 0;
  std::string console;
  std::vector<common::CellRecord> records;
};

// Runs a whole scan on `input` with a console and output held in memory. An early end becomes the
// status, and the console text and records are collected after the catch, so what came before the
// end can still be checked.
ScanResult Scan(InputForm form, const std::string& input) {
  // Declared before the store, so the directory outlives the store created in it.
  common::TestDir dir;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  common::NoKeyboard keys;
  RunContext ctx(console, keys);
  ctx.settings.pageWidth = ctx.settings.width;
  common::StringSink output;
  ctx.output = &output;
  common::CellStore store;
  store.Create(dir.Path());
  std::size_t pos = 0;
  DelimitedReader reader(form, ',', [&](char* to, std::size_t room) {
    const std::size_t n = std::min(room, input.size() - pos);
    std::memcpy(to, input.data() + pos, n);
    pos += n;
    return n;
  });
  ScanResult result;
  try {
    ScanDelimited(ctx, reader, store);
  } catch (const common::RunEnd& end) {
    result.status = end.status;
  }
  result.console = consoleText.text;
  common::CellRecord r;
  store.Rewind();
  while (store.Next(r)) result.records.push_back(r);
  return result;
}

TEST(ScanDelimitedTest, StoresDataCellsUpToTheLastWithText) {
  // In the first row only "a" is stored, as nothing after it holds text. In the last, column 1 is
  // stored although empty because text follows, while columns 4 and 5 are dropped.
  const ScanResult r = Scan(InputForm::CSV, "a,,\" \"\n\n,b,c, ,\n");
  ASSERT_EQ(r.status, 0);
  std::vector<std::pair<int, std::string>> cells;
  for (const common::CellRecord& record : r.records) {
    EXPECT_EQ(record.align, ALIGN_DEFAULT);
    EXPECT_TRUE(record.dataText);
    cells.emplace_back(record.column, record.text);
  }
  EXPECT_EQ(cells,
            (std::vector<std::pair<int, std::string>>{{1, "a"}, {1, ""}, {2, "b"}, {3, "c"}}));
}

TEST(ScanDelimitedTest, TextPastColumnTwentyEndsTheRun) {
  // Field 26 holds just a blank, so the extra columns do no harm; below, the x after 20 TABs is
  // text in column 21 and ends the run.
  const ScanResult blank = Scan(InputForm::TSV, "a" + std::string(25, '\t') + " \n");
  EXPECT_EQ(blank.status, 0);
  const ScanResult text = Scan(InputForm::TSV, "a\nb" + std::string(20, '\t') + "x\n");
  EXPECT_EQ(text.status, EXIT_USAGE);
  EXPECT_EQ(text.console,
            "Sorry.  But program is currently limited to handle 20 columns.\n"
            "Contact Odran Quillby if this is a serious problem for you.\n");
}

TEST(ScanDelimitedTest, WarnsOfAnUnclosedQuote) {
  const ScanResult r = Scan(InputForm::CSV, ";top\nh\n\"x\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.console.find("Unclosed quote in the field that begins on line 3.\n"),
            std::string::npos)
      << r.console;
}

}  // namespace
}  // namespace formatter
