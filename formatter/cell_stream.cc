#include "formatter/cell_stream.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>

#include "common/early_end.h"
#include "common/std_streams.h"
#include "common/strings.h"
#include "formatter/column_count.h"
#include "formatter/decode.h"
#include "formatter/delimited_reader.h"
#include "formatter/delimited_workers.h"
#include "formatter/html_reader.h"
#include "formatter/input_pieces.h"
#include "formatter/layout.h"
#include "formatter/line_workers.h"
#include "formatter/markup_tag.h"
#include "formatter/output.h"
#include "formatter/row_workers.h"
#include "formatter/run_context.h"

namespace formatter {

// The scanner's state for one input.
struct ScanState {
  ScanState(RunContext& ctx, common::CellStore* store)
      : ctx(ctx),
        store(store),
        mode(ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES) {}

  RunContext& ctx;
  common::CellStore* store;  // null for rows scanned on a worker, whose cells go to `piece`
  common::TextMode mode;     // how texts are decoded and tags upper-cased
  bool markup = false;       // once markup, the rest of the input is markup
  CountCell cell;            // text of the cell being collected (unless `viewed`) and buffers
  int column = 0;            // 0: no cell begun in this row
  int align = ALIGN_ASIS;    // alignment of the next record
  bool verbatim = false;     // inside a verbatim block
  bool storeOpen = true;     // collecting a table (false between "</TABLE>" and "<TABLE>")
  // The text of the cell being collected while it is one piece of the current line: it
  // is viewed there, and copied to `pending` only when joined to or kept past the line.
  std::string_view inLine;
  bool viewed = false;
  PieceCells* piece = nullptr;  // rows scanned on a worker: the cells, their columns given
  bool refused = false;         // the piece holds more than rows: it is scanned in order
};

namespace {

constexpr std::string_view kMarkupHelp[] = {
    "Incorrect use of imbedded HTML commands.",
    "Full-blown table should look like this:",
    "  <TABLE>",
    "  <CAPTION>title information</CAPTION>",
    "  <TR><TH>item</TH><TH>item</TH></TR>",
    "  <TR><TD>item</TD><TD>item</TD></TR>",
    "  </TABLE>",
    "Much is optional.  Simplified table:",
    "   <TABLE>",
    "   <TR><TD>item<TD>item<TD>item",
    "   <TR><TD>item<TD>item<TD>item",
    "   </TABLE>",
};

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool EndsVerbatim(std::string_view line, common::TextMode mode) {
  return line.size() == 11 && StartsWithUpper(line, "</VERBATIM>", mode);
}

void ClearPending(ScanState& s) {
  s.viewed = false;
  ClearCellText(s.cell.pending);
}

// The text of the cell being collected, wherever it is held.
std::string_view PendingText(const ScanState& s) {
  return s.viewed ? s.inLine : std::string_view(s.cell.pending);
}

// Copies a viewed text to `pending`, before it is changed or its line is left.
void KeepPending(ScanState& s) {
  if (!s.viewed) return;
  s.cell.pending.assign(s.inLine);
  s.viewed = false;
}

// Ends the run at a cell out of the columns: before the first cell of a row, or past the
// last column the program handles.
[[noreturn]] void RefuseCellColumn(const ScanState& s) {
  if (s.column < 1) {
    for (std::string_view line : kMarkupHelp) s.ctx.console.PrintLine(line);
  } else {
    s.ctx.console.PrintLine("Sorry.  But program is currently limited to handle " +
                            std::to_string(MAX_COLUMNS) + " columns.");
    s.ctx.console.PrintLine("Contact Odran Quillby if this is a serious problem for you.");
  }
  common::EndRun(EXIT_USAGE);
}

// Appends one record with the current column and alignment, its text `text` followed by
// `tail`.  Nothing is written or checked while no table is being collected.  Inlined: it
// runs once a cell.  The markup steps are instantiated for rows scanned on a worker
// (`kOnWorker`: the cells go to s.piece, what is more than rows refuses the piece) apart
// from the scan in order, which then tests nothing for them.
template <bool kOnWorker = false>
[[gnu::always_inline]] inline void WriteCellRecord(ScanState& s, std::string_view text,
                                                   std::string_view tail = {}) {
  if (!s.storeOpen) return;
  if (s.column < 1 || s.column > MAX_COLUMNS) [[unlikely]] {
    // On a worker the piece goes back to the scan in order, which reports it.
    if (!kOnWorker) RefuseCellColumn(s);
    s.refused = true;
    return;
  }
  if (kOnWorker) {
    s.piece->Add(s.column, s.align, text, tail);
  } else {
    s.store->AppendJoined(s.column, s.align, text, tail);
  }
}

// Writes the pending markup cell, if any, and empties it.
template <bool kOnWorker = false>
void FlushCell(ScanState& s) {
  const std::string_view text = PendingText(s);
  if (text.empty()) return;
  if (!s.storeOpen) {
    ClearPending(s);
    return;
  }
  if (DecodesUnchanged(text, s.mode)) {
    WriteCellRecord<kOnWorker>(s, text);
    ClearPending(s);
    return;
  }
  DecodeText(text, s.cell.decoded, s.mode);
  ClearPending(s);
  WriteCellRecord<kOnWorker>(s, s.cell.decoded);
  ClearCellText(s.cell.decoded);
}

// A column-count cell goes to the next column, the first after the last.
void NextColumnCountCell(ScanState& s) {
  ++s.column;
  if (s.column > s.ctx.settings.columnCount) s.column = 1;
  s.align = ALIGN_ASIS;
}

// Stores a completed column-count cell in the next column.
struct CountCellWriter {
  ScanState& s;
  void operator()(std::string_view head, std::string_view tail) const {
    NextColumnCountCell(s);
    WriteCellRecord(s, head, tail);
  }
};

// Joins a text piece to the pending text: one blank between them, leading blanks of the
// joined text removed.  Appends in place; each blank is removed at most once.
void AppendText(ScanState& s, std::string_view piece) {
  // The blank joined to an empty text is removed, and one joined to a text that begins
  // with no blank stays: only a text that begins with blanks needs the search.
  if (PendingText(s).empty()) {
    s.cell.pending.clear();
    s.inLine = piece;
    s.viewed = true;
    return;
  }
  KeepPending(s);
  if (s.cell.pending.front() != ' ') {
    s.cell.pending.push_back(' ');
    s.cell.pending.append(piece);
    return;
  }
  s.cell.pending.push_back(' ');
  size_t first = s.cell.pending.find_first_not_of(' ');
  if (first == std::string::npos) {
    s.cell.pending.clear();
  } else if (first > 0) {
    s.cell.pending.erase(0, first);
  }
  s.cell.pending.append(piece);
}

void LayOut(ScanState& s) {
  if (s.store->Count() > 0) RenderTable(s.ctx, *s.store);
}

// Acts on one tag, `tag` as written (from "<" to ">"), `rest` what follows it on the line.
template <bool kOnWorker>
void ActOnTag(ScanState& s, std::string_view tag, std::string_view rest) {
  const TagName name = ReadTagName(tag, s.mode);
  // The tags of every row first, each settled by one branch.
  if (name.kind == TagKind::NONE) return;
  if (name.kind == TagKind::CELL) {
    FlushCell<kOnWorker>(s);
    ++s.column;
    // Only a tag with attributes can name an alignment.
    s.align = name.attributes ? TagAlignment(tag, s.mode) : ALIGN_DEFAULT;
    return;
  }
  if (name.kind == TagKind::ROW) {
    FlushCell<kOnWorker>(s);
    s.column = 0;
    return;
  }
  // Rows scanned on a worker hold row, cell and break tags only.
  if (kOnWorker && name.kind != TagKind::BREAK && name.kind != TagKind::RULE) {
    s.refused = true;
    return;
  }
  switch (name.kind) {
    case TagKind::NONE:
    case TagKind::CELL:
    case TagKind::ROW:
      break;
    case TagKind::BREAK:
      KeepPending(s);
      s.cell.pending += LINE_BREAK_MARK;
      break;
    case TagKind::RULE:
      KeepPending(s);
      s.cell.pending += LINE_BREAK_MARK;
      s.cell.pending += RULE_MARK;
      s.cell.pending += LINE_BREAK_MARK;
      break;
    case TagKind::CAPTION:
      s.ctx.settings.caption.clear();
      break;
    case TagKind::CAPTION_END:
      s.ctx.settings.caption = DecodeText(PendingText(s), s.mode);
      ClearPending(s);
      break;
    case TagKind::TABLE:
      if (s.storeOpen) LayOut(s);
      s.store->Clear();
      s.storeOpen = true;
      s.column = 0;
      ClearPending(s);
      break;
    case TagKind::TABLE_END:
      FlushCell(s);
      s.storeOpen = false;
      LayOut(s);
      WritePassThroughLine(s.ctx, rest);
      break;
    case TagKind::VERBATIM:
      s.verbatim = true;
      break;
    case TagKind::VERBATIM_END:
      s.verbatim = false;
      break;
  }
}

// The "<" and ">" of the line are found through bit masks, each byte looked at once.
template <bool kOnWorker = false>
void MarkupLine(ScanState& s, std::string_view line) {
  const std::string_view text = common::TrimLeading(line);
  common::PairFinder marks(text, '<', '>');
  const size_t n = text.size();
  size_t pos = 0;
  while (pos < n) {
    const size_t open = marks.NextA(pos);
    // A "<" with no ">" after it on the line is text, and so is the rest of the line.
    const size_t close = open == n ? n : marks.NextB(open);
    if (close == n) {
      AppendText(s, text.substr(pos));
      break;
    }
    if (open > pos) AppendText(s, text.substr(pos, open - pos));
    const std::string_view tag = text.substr(open, close + 1 - open);
    pos = close + 1;
    ActOnTag<kOnWorker>(s, tag, text.substr(pos));
    if (kOnWorker && s.refused) return;
  }
  KeepPending(s);
}

// What remains when the input ends: the pending cell, then the table being collected.
void FinishInput(ScanState& s) {
  if (s.markup) {
    FlushCell(s);
  } else if (!s.cell.pending.empty()) {
    CompleteCountCell(s.cell, s.mode, CountCellWriter{s});
  }
  if (s.storeOpen) LayOut(s);
  s.storeOpen = false;
}

// Sets ctx.output for the scan and clears it on every way out.
struct OutputBinding {
  OutputBinding(RunContext& ctx, common::ByteSink& sink) : ctx(ctx) { ctx.output = &sink; }
  ~OutputBinding() { ctx.output = nullptr; }
  OutputBinding(const OutputBinding&) = delete;
  OutputBinding& operator=(const OutputBinding&) = delete;
  RunContext& ctx;
};

// Sets the store's watcher and ctx.measuring for the scan and clears them on every way out.
struct StoreWatching {
  StoreWatching(RunContext& ctx, common::CellStore& store, MeasureAsWritten& measuring, bool watch)
      : ctx(ctx), store(store) {
    if (!watch) return;
    store.Watch(&measuring);
    ctx.measuring = &measuring;
  }
  ~StoreWatching() {
    store.Watch(nullptr);
    ctx.measuring = nullptr;
  }
  StoreWatching(const StoreWatching&) = delete;
  StoreWatching& operator=(const StoreWatching&) = delete;
  RunContext& ctx;
  common::CellStore& store;
};

// Scans one line; `first` tells that it is the input's first, and is cleared.
[[gnu::always_inline]] inline void ScanLine(ScanState& s, bool& first, std::string_view line) {
  CheckEscape(s.ctx);
  if (first && s.ctx.settings.skipByteOrderMark) line = common::WithoutByteOrderMark(line);
  first = false;
  if (IsCommentLine(line)) return;
  if (!s.markup && SwitchesToMarkup(line, s.mode)) s.markup = true;
  if (s.verbatim && !EndsVerbatim(line, s.mode)) {
    WritePassThroughLine(s.ctx, line);
    return;
  }
  if (s.markup) {
    MarkupLine(s, line);
  } else {
    CountLine(s.cell, line, s.ctx.settings.continuation, s.mode, CountCellWriter{s});
  }
}

}  // namespace

LineScan::LineScan(RunContext& ctx, common::CellStore& store, const LineScanStart& start)
    : state_(std::make_unique<ScanState>(ctx, &store)), first_(start.offset == 0) {
  state_->column = start.column;
}

LineScan::~LineScan() = default;

void LineScan::Line(std::string_view line) {
  ScanLine(*state_, first_, line);
}

void LineScan::Lines(common::LineSource& input) {
  // Held here for the loop rather than read back from the state at every line.
  ScanState& s = *state_;
  bool first = first_;
  std::string_view line;
  while (input.ReadLineView(line)) ScanLine(s, first, line);
  first_ = first;
}

void LineScan::Finish() {
  FinishInput(*state_);
}

bool LineScan::BetweenRows() const {
  const ScanState& s = *state_;
  return s.markup && s.storeOpen && !s.verbatim;
}

void LineScan::EndCell() {
  FlushCell(*state_);
}

bool LineScan::BeforeCountCell() const {
  return !state_->markup && state_->cell.pending.empty();
}

int LineScan::Column() const {
  return state_->column;
}

void LineScan::ResumeAt(const LineScanStart& at) {
  state_->column = at.column;
  first_ = at.offset == 0;
}

void LineScan::ResumeBetweenRows() {
  ClearPending(*state_);
  state_->column = 0;
  first_ = false;
}

RowPieceScan::RowPieceScan(RunContext& ctx) : state_(std::make_unique<ScanState>(ctx, nullptr)) {
  state_->markup = true;
}

RowPieceScan::~RowPieceScan() = default;

bool RowPieceScan::Scan(std::string_view lines, PieceCells& cells) {
  ScanState& s = *state_;
  s.piece = &cells;
  s.refused = false;
  s.column = 0;
  s.align = ALIGN_DEFAULT;
  ClearPending(s);
  std::size_t pos = 0;
  std::string_view line;
  while (common::NextLine(lines, pos, line)) {
    if (IsCommentLine(line)) continue;
    MarkupLine<true>(s, line);
    if (s.refused) return false;
  }
  // The row tag that follows, or the input's end, ends the last cell.
  FlushCell<true>(s);
  return !s.refused;
}

void ScanLines(RunContext& ctx, common::LineSource& input, common::CellStore& store,
               const LineScanStart& start) {
  LineScan scan(ctx, store, start);
  scan.Lines(input);
  scan.Finish();
}

void ScanInput(RunContext& ctx) {
  const std::string& inputName = ctx.settings.inputFile;
  const std::string& outputName = ctx.settings.outputFile;
  // A name made from a directory: refused before anything is opened or created.
  if (EndsWith(outputName, "/*")) common::FailIo("create", outputName, EISDIR);

  common::InputFile input;
  input.Open(ctx.spool.Holds() ? ctx.spool.Path() : inputName, common::ShownInputName(inputName));
  common::CellStore store;
  store.Create();
  // UTF-8 text is measured as it is written, beside the scan, by its clusters: the layout
  // then needs no pass over the store of its own.  Bytes are measured at memory speed after
  // the scan, on more workers than would run beside it without slowing it down; with no
  // workers at all, as they are written too, from the buffer just filled rather than read
  // back from the file.
  MeasureAsWritten measuring(ctx, store);
  const bool noWorkers = WorkersFor(ctx, std::numeric_limits<std::uint64_t>::max()) == 0;
  const StoreWatching watching(ctx, store, measuring, ctx.settings.utf8 || noWorkers);
  common::OutputFile output;
  if (common::IsStandardStream(outputName)) {
    output.CreateStandardOutput(common::TableDisplayMode(ctx.settings.utf8));
  } else {
    output.Create(outputName, outputName);
  }
  {
    OutputBinding binding(ctx, output);
    if (ctx.settings.inputForm == InputForm::HTML) {
      ScanHtml(ctx, ReadWholeInput(input), store);
    } else if (IsDelimitedForm(ctx.settings.inputForm)) {
      const DelimitedScanStart start = ScanDelimitedOnWorkers(ctx, input, store);
      if (start.offset > 0) input.Seek(start.offset);
      DelimitedReader reader(ctx.settings.inputForm, ctx.settings.csvDelimiter,
                             FillFrom(input, ctx.settings.skipByteOrderMark && start.offset == 0));
      reader.StartAtLine(start.line);
      ScanDelimited(ctx, reader, store, start.offset == 0);
    } else {
      // The scan is slower than copying the input: large files are scanned in pieces on
      // workers where they can be, and the copying goes beside the scan in order.
      input.AllowReadAhead();
      LineScan scan(ctx, store);
      ScanLinesOnWorkers(ctx, input, store, scan);
      scan.Finish();
    }
    if (ctx.settings.pageLength > 0 && !ctx.settings.quiet) {
      ctx.console.Print("Pages written: ");
      ctx.console.PrintNumber(ctx.page.pagesCompleted + 1);
      ctx.console.EndLine();
    }
  }
  output.Close();
  input.Close();
  store.Remove();
  ctx.spool.Remove();
}

}  // namespace formatter
