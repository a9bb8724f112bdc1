// Fuzz target for the whole formatter pipeline in-process: ScanLines on any input, with the
// settings drawn from the data as option parsing would have resolved them.  Every output
// line is checked as it is written (table_check.h).  For plain words in column-count mode
// the stored cells must be the input's cells, and the words read back from the drawn table
// row by row and column by column must be the cells' words whenever every word fits.
// A /UTF8 mode runs column-count input of any bytes and checks that every table line has
// the one display width of the table and carries no control character.  Now and then the
// same input is written again with every table on worker threads, which must change nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
#include "common/cell_store.h"
#include "common/console.h"
#include "common/early_end.h"
#include "common/keyboard.h"
#include "common/strings.h"
#include "common/test_dir.h"
#include "common/text_width.h"
#include "formatter/cell_stream.h"
#include "formatter/run_context.h"
#include "formatter/settings.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_tables.h"
#include "fuzz/table_check.h"

namespace {

using formatter::Settings;

// Enough output to check every kind of line; wide tables reach it in a few lines.
constexpr std::size_t kOutputBudget = std::size_t{128} << 10;
// Inputs below this size may draw option values from the whole 16-bit range.
constexpr std::size_t kBigValuesBelow = 1024;

using fuzz::Border;

class Draw {
 public:
  Draw(FuzzedDataProvider& in, bool big) : in_(in), big_(big) {}
  // A value from lo..hi, or now and then from lo..bigHi when big values are allowed.
  int Pick(int lo, int hi, int bigHi) {
    if (big_ && bigHi > hi && in_.ConsumeIntegralInRange(0, 7) == 0) {
      return in_.ConsumeIntegralInRange(lo, bigHi);
    }
    return in_.ConsumeIntegralInRange(lo, hi);
  }
  formatter::AlignCode Align() {
    return static_cast<formatter::AlignCode>(in_.ConsumeIntegralInRange(2, 5));
  }
  FuzzedDataProvider& in() { return in_; }

 private:
  FuzzedDataProvider& in_;
  bool big_;
};

// A chain of column adjustment items as option parsing accepts them ("@10+5-3", "+-3").
std::string DrawAdjustments(Draw& draw) {
  std::string chain;
  const int items = draw.in().ConsumeIntegralInRange(1, 22);
  for (int i = 0; i < items; ++i) {
    chain += "+-@"[draw.in().ConsumeIntegralInRange(0, 2)];
    if (draw.in().ConsumeIntegralInRange(0, 7) == 0) chain += '-';
    chain += std::to_string(draw.Pick(0, 60, 32767));
  }
  return chain;
}

Settings DrawSettings(Draw& draw, bool words) {
  FuzzedDataProvider& in = draw.in();
  Settings s;
  s.columnCount = words ? in.ConsumeIntegralInRange(1, 20) : in.ConsumeIntegralInRange(0, 21);
  // Option parsing takes any 16-bit width, zero and negative ones included; the page width
  // is never below it.
  s.width = in.ConsumeIntegralInRange(0, 15) == 0 ? draw.Pick(-3, 0, 0) - draw.Pick(0, 0, 32765)
                                                  : draw.Pick(1, 160, 32767);
  s.pageWidth = s.width + draw.Pick(0, 40, 32767 - s.width);
  s.buffer = draw.Pick(0, 4, 32767);
  s.pageLength = words || in.ConsumeBool() ? 0 : draw.Pick(1, 60, 32767);
  s.eject = in.ConsumeBool();
  s.debug = in.ConsumeBool();
  // Words are read back through the row separators, which only D, S and T draw.
  const Border& border = fuzz::BORDERS[in.ConsumeIntegralInRange(0, words ? 2 : 7)];
  s.border = border.name;
  s.borderSetStart = border.setStart;
  s.rule = in.ConsumeBool() ? std::string(border.defaultRule)
                            : in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 3));
  s.alignDefault = draw.Align();
  s.alignHeader = draw.Align();
  // Numbers also by their decimal points: 6 stands for ALIGN_DECIMAL.
  s.alignNumeric = static_cast<formatter::AlignCode>(in.ConsumeIntegralInRange(2, 6));
  if (s.alignNumeric == formatter::ALIGN_DEFAULT) s.alignNumeric = formatter::ALIGN_DECIMAL;
  s.alignStub = draw.Align();
  if (words) {
    static constexpr const char* kContinuations[] = {"__", "_", "", "x_"};
    s.continuation = kContinuations[in.ConsumeIntegralInRange(0, 3)];
  } else {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0:
        s.continuation.clear();
        break;
      case 1:
        s.continuation = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 3));
        break;
      default:
        break;
    }
  }
  if (in.ConsumeBool()) s.columnAdjust = DrawAdjustments(draw);
  if (in.ConsumeBool()) {
    std::string caption = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 40));
    if (words) {
      for (char& c : caption) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    }
    s.caption = caption;
  }
  return s;
}

// Plain words: letters, blanks, "_" (continuations) and line ends; other bytes are mapped
// onto these.
std::string WordInput(std::string_view bytes) {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz  _\n";
  std::string text;
  for (char c : bytes) {
    text += kAlphabet.find(c) != std::string_view::npos
                ? c
                : kAlphabet[static_cast<unsigned char>(c) % kAlphabet.size()];
  }
  return text;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t p = 0;
  while ((p = text.find_first_not_of(' ', p)) != std::string_view::npos) {
    std::size_t end = text.find(' ', p);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(p, end - p));
    p = end;
  }
  return words;
}

// The cells of column-count input made of plain words: a line ending in the continuation
// string goes on in the next one; a completed cell ends with a blank.
std::vector<std::string> ExpectedCells(const std::string& input, const std::string& continuation) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < input.size()) {
    std::size_t end = input.find('\n', p);
    if (end == std::string::npos) end = input.size();
    lines.push_back(input.substr(p, end - p));
    p = end + 1;
  }
  std::vector<std::string> cells;
  std::string pending;
  for (const std::string& line : lines) {
    std::string body = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (!pending.empty() && pending.back() != ' ') pending += ' ';
    if (!continuation.empty() && body.size() >= continuation.size() &&
        body.compare(body.size() - continuation.size(), continuation.size(), continuation) == 0) {
      pending += body.substr(0, body.size() - continuation.size());
      continue;
    }
    cells.push_back(pending + body + " ");
    pending.clear();
  }
  if (!pending.empty()) cells.push_back(pending);
  return cells;
}

using Row = std::vector<std::vector<std::string>>;  // words per column

std::string ShowRows(const std::vector<Row>& rows) {
  std::string out;
  for (const Row& row : rows) {
    out += " |";
    for (const auto& words : row) {
      for (const std::string& w : words) out += " " + w;
      out += " |";
    }
    out += "\n";
  }
  return out;
}

void CheckWords(const formatter::RunContext& ctx, const fuzz::CheckingSink& sink,
                const std::string& input, common::CellStore& store) {
  const Settings& s = ctx.settings;
  const std::vector<std::string> cells = ExpectedCells(input, s.continuation);

  std::string stored;
  std::string expectedStore;
  common::CellRecord record;
  store.Rewind();
  while (store.Next(record)) {
    stored += std::to_string(record.column) + "/" + std::to_string(record.align) + " " +
              fuzz::Escaped(record.text, 80) + "\n";
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    expectedStore += std::to_string(static_cast<int>(i) % s.columnCount + 1) + "/" +
                     std::to_string(formatter::ALIGN_ASIS) + " " + fuzz::Escaped(cells[i], 80) +
                     "\n";
  }
  FUZZ_CHECK(stored == expectedStore, "input " + fuzz::Escaped(input) + "\nstored:\n" + stored +
                                          "expected:\n" + expectedStore);
  if (cells.empty()) return;

  const int n = ctx.layout.columnCount;
  const int expectedColumns = std::min<int>(s.columnCount, static_cast<int>(cells.size()));
  FUZZ_CHECK(n == expectedColumns, "column count " + std::to_string(n));
  std::vector<Row> expected;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int c = static_cast<int>(i) % s.columnCount;
    if (c == 0) expected.emplace_back(n);
    const long long room = ctx.layout.columnWidths[c + 1] - 2LL * s.buffer - (c == 0 ? 2 : 1);
    for (const std::string& word : Words(cells[i])) {
      if (static_cast<long long>(word.size()) > room) return;  // a hard cut splits the word
      expected.back()[c].push_back(word);
    }
  }

  // The text style draws every border line alike, so any border line after the top one
  // ends a row.
  std::vector<Row> drawn;
  Row current(n);
  bool inTable = false;
  for (const fuzz::CheckedLine& line : sink.Lines()) {
    if (!inTable) {
      inTable = line.kind == fuzz::LineKind::TABLE_BORDER && line.border == formatter::LINE_TOP;
    } else if (line.kind == fuzz::LineKind::TABLE_TEXT) {
      for (int c = 0; c < n; ++c) {
        for (std::string& w : Words(line.cellAreas[c])) current[c].push_back(std::move(w));
      }
    } else if (line.kind == fuzz::LineKind::TABLE_BORDER) {
      drawn.push_back(std::move(current));
      current.assign(n, {});
    } else {
      FUZZ_CHECK(false, "a line inside the table that is neither text nor border (kind " +
                            std::to_string(static_cast<int>(line.kind)) + ")");
    }
  }
  FUZZ_CHECK(current == Row(n), "text lines after the bottom border");
  FUZZ_CHECK(drawn == expected, "input " + fuzz::Escaped(input) + "\ndrawn:\n" + ShowRows(drawn) +
                                    "expected:\n" + ShowRows(expected));
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Collects the output of a /UTF8 run, within a budget.
class Utf8Sink : public common::ByteSink {
 public:
  void Write(std::string_view bytes) override {
    if (text.size() + bytes.size() > kOutputBudget) throw fuzz::OutputBudgetExceeded{};
    text.append(bytes);
  }
  std::string text;
};

// What a run writes with the given way of sharing out work.
struct RunOutput {
  std::string output;
  std::string console;
  int status = 0;
  bool overBudget = false;
  Settings settings;              // as the run left them
  formatter::TableLayout layout;  // of the last table
};

RunOutput RunWith(const Settings& settings, const std::string& input,
                  const formatter::WorkerTuning& tuning, bool measureAsWritten = false) {
  RunOutput result;
  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  common::NoKeyboard keyboard;
  formatter::RunContext ctx(console, keyboard);
  ctx.settings = settings;
  ctx.workerTuning = tuning;
  Utf8Sink sink;
  ctx.output = &sink;
  common::StringLineSource source(input);
  common::CellStore& store = fuzz::SharedStore();
  store.Clear();
  formatter::MeasureAsWritten measuring(ctx, store);
  if (measureAsWritten) {
    store.Watch(&measuring);
    ctx.measuring = &measuring;
  }
  try {
    formatter::ScanLines(ctx, source, store);
  } catch (const common::RunEnd& end) {
    result.status = end.status;
  } catch (const fuzz::OutputBudgetExceeded&) {
    result.overBudget = true;
  }
  store.Watch(nullptr);
  result.output = std::move(sink.text);
  result.console = std::move(consoleText.text);
  result.settings = ctx.settings;
  result.layout = ctx.layout;
  return result;
}
// Every line of a column-count /UTF8 run but the page ends is a table line: as wide as the
// table plus its centring, in display columns, and free of control characters.
void CheckUtf8Lines(const Settings& s, const formatter::TableLayout& layout, const std::string& out,
                    const std::string& input) {
  const std::string_view end = s.lineFeedOnly ? "\n" : "\r\n";
  long long margin = 0;
  const long long free = static_cast<long long>(s.pageWidth) - layout.tableWidth;
  if (free > 0) {
    margin = static_cast<long long>(common::RoundHalfEven(static_cast<double>(free) / 2.0));
  }
  const std::size_t expected = static_cast<std::size_t>(layout.tableWidth + margin);
  std::string_view rest = out;
  while (!rest.empty()) {
    const std::size_t stop = rest.find(end);
    FUZZ_CHECK(stop != std::string_view::npos, "output ends inside a line");
    const std::string_view line = rest.substr(0, stop);
    rest.remove_prefix(stop + end.size());
    if (line.empty() || line == "\f") continue;
    const std::size_t width = common::TextWidth(line, common::TextMode::UTF8);
    FUZZ_CHECK(width == expected && common::IsPlainUtf8Output(line) &&
                   line.find('\t') == std::string_view::npos &&
                   line.find('\r') == std::string_view::npos,
               "input " + fuzz::Escaped(input) + "\nline " + fuzz::Escaped(line) + " is " +
                   std::to_string(width) + " columns, the table " + std::to_string(expected));
  }
}

// The runs checked line by line write their rows line by line.
formatter::WorkerTuning LineByLine() {
  formatter::WorkerTuning tuning;
  tuning.threads = 0;
  tuning.gatherRows = false;
  return tuning;
}

// For one input in five (chosen by its size, so that the data are read as before): the
// tables written with their rows gathered on one thread, or (one in ten) with every table
// on worker threads in jobs and output limits drawn from the size, must be the tables
// written line by line.
void CompareThreads(const Settings& settings, const std::string& input, std::size_t size) {
  if (size % 5 != 0) return;
  const formatter::WorkerTuning plain = LineByLine();
  formatter::WorkerTuning threaded;
  if (size % 2 == 0) {
    threaded.threads = static_cast<int>(1 + size % 3);
    threaded.minCells = 0;
  } else {
    threaded.threads = 0;
  }
  threaded.jobTextSize = 1 + size % 97;
  threaded.jobOutputSize = size % 3 == 0 ? size % 2000 : std::size_t{1} << 20;
  threaded.measureWrittenSize = size % 7 * 50;
  const RunOutput one = RunWith(settings, input, plain);
  // Measured as written: the store's pieces are those of its usual write buffer.
  const RunOutput several = RunWith(settings, input, threaded, size % 4 < 2);
  if (one.overBudget || several.overBudget) return;
  FUZZ_CHECK(one.output == several.output && one.console == several.console &&
                 one.status == several.status,
             "input " + fuzz::Escaped(input) +
                 "\nthreaded output differs: " + fuzz::Escaped(several.output, 400) +
                 "\none thread: " + fuzz::Escaped(one.output, 400));
}

int RunUtf8(Settings settings, FuzzedDataProvider& in) {
  settings.utf8 = true;
  settings.lineFeedOnly = in.ConsumeBool();
  settings.columnCount = std::max(settings.columnCount, 1);
  settings.columnCount = std::min(settings.columnCount, 20);
  settings.caption.clear();
  if (settings.rule == "\xC4") settings.rule = "\u2500";
  std::string input = in.ConsumeRemainingBytesAsString();
  // Column-count input only: no line may switch to markup.
  for (char& c : input) {
    if (c == '<') c = '{';
  }
  const RunOutput run = RunWith(settings, input, LineByLine());
  if (run.overBudget) return 0;
  FUZZ_CHECK(run.status == 0, "status " + std::to_string(run.status));
  CheckUtf8Lines(run.settings, run.layout, run.output, input);
  CompareThreads(settings, input, input.size());
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool words = in.ConsumeIntegralInRange(0, 3) == 0;
  Draw draw(in, size < kBigValuesBelow);
  const Settings settings = DrawSettings(draw, words);
  if (!words && in.ConsumeIntegralInRange(0, 3) == 0) return RunUtf8(settings, in);
  const std::string raw = in.ConsumeRemainingBytesAsString();
  const std::string input = words ? WordInput(raw) : raw;

  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  common::NoKeyboard keyboard;
  formatter::RunContext ctx(console, keyboard);
  ctx.settings = settings;
  ctx.workerTuning = LineByLine();
  fuzz::CheckingSink sink(ctx, kOutputBudget, words);
  ctx.output = &sink;
  fuzz::TrackingLineSource source(input, sink);
  common::CellStore& store = fuzz::SharedStore();
  store.Clear();

  int status = 0;
  try {
    formatter::ScanLines(ctx, source, store);
  } catch (const common::RunEnd& end) {
    status = end.status;
  } catch (const fuzz::OutputBudgetExceeded&) {
    return 0;
  }
  const std::string& said = consoleText.text;
  // The only early ends without a keyboard: markup used wrongly, or too many columns.
  FUZZ_CHECK(status == 0 || (status == formatter::EXIT_USAGE &&
                             (EndsWith(said, "   </TABLE>\n") ||
                              EndsWith(said, "if this is a serious problem for you.\n"))),
             "status " + std::to_string(status) + ", console " + fuzz::Escaped(said));
  FUZZ_CHECK(ctx.settings.width == settings.width, "the width setting changed");
  FUZZ_CHECK(ctx.settings.pageWidth >= settings.pageWidth, "the page width shrank");
  if (ctx.layout.columnCount > 0) {
    FUZZ_CHECK(ctx.settings.pageWidth >= ctx.layout.tableWidth, "table wider than the page");
  }
  if (settings.pageLength > 0) fuzz::CheckPages(ctx, sink.Lines());
  if (words && status == 0) CheckWords(ctx, sink, input, store);
  CompareThreads(settings, input, size);
  return 0;
}
