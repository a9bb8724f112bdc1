#include "formatter/cell_stream.h"

#include <cerrno>

#include "common/early_end.h"
#include "common/strings.h"
#include "formatter/decode.h"
#include "formatter/layout.h"
#include "formatter/output.h"
#include "formatter/run_context.h"

namespace formatter {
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

// The longest tag name acted on ("</VERBATIM>", "</CAPTION>"); longer names do nothing.
constexpr size_t kLongestTagName = 11;
// Room of the pending text kept from one cell to the next.
constexpr size_t kKeptPendingRoom = 1 << 20;

// The scanner's state for one input.
struct Scan {
  Scan(RunContext& ctx, common::CellStore& store) : ctx(ctx), store(store) {}

  RunContext& ctx;
  common::CellStore& store;
  bool markup = false;     // once markup, the rest of the input is markup
  std::string pending;     // text of the cell being collected
  int column = 0;          // 0: no cell begun in this row
  int align = ALIGN_ASIS;  // alignment of the next record
  bool verbatim = false;   // inside a verbatim block
  bool storeOpen = true;   // collecting a table (false between "</TABLE>" and "<TABLE>")
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Comment and option lines, dropped in every mode.
bool IsCommentLine(std::string_view line) {
  return StartsWith(line, ";") || StartsWith(line, ":") || StartsWith(line, "/*") ||
         StartsWith(line, "/=");
}

bool SwitchesToMarkup(std::string_view line) {
  if (line.size() < 7) return false;
  std::string head = common::UpperCase(line.substr(0, 7));
  return head == "<TABLE>" || head == "<TITLE>";
}

bool EndsVerbatim(std::string_view line) {
  return line.size() == 11 && common::UpperCase(line) == "</VERBATIM>";
}

// Empties the pending text; the room of a very long cell is given back.
void ClearPending(Scan& s) {
  if (s.pending.capacity() > kKeptPendingRoom) {
    std::string().swap(s.pending);
  } else {
    s.pending.clear();
  }
}

// Appends one record with the current column and alignment.  Nothing is written or
// checked while no table is being collected.
void WriteCellRecord(Scan& s, std::string_view text) {
  if (!s.storeOpen) return;
  if (s.column < 1) {
    for (std::string_view line : kMarkupHelp) s.ctx.console.PrintLine(line);
    common::EndRun(EXIT_USAGE);
  }
  if (s.column > MAX_COLUMNS) {
    s.ctx.console.PrintLine("Sorry.  But program is currently limited to handle " +
                            std::to_string(MAX_COLUMNS) + " columns.");
    s.ctx.console.PrintLine("Contact Odran Quillby if this is a serious problem for you.");
    common::EndRun(EXIT_USAGE);
  }
  s.store.Append(s.column, s.align, text);
}

// Writes the pending markup cell, if any, and empties it.
void FlushCell(Scan& s) {
  if (s.pending.empty()) return;
  if (!s.storeOpen) {
    ClearPending(s);
    return;
  }
  std::string text = DecodeText(s.pending);
  ClearPending(s);
  WriteCellRecord(s, text);
}

// Completes a column-count cell: the pending text (which already holds the line) is
// decoded, its CR LF pairs become forced breaks, and it is decoded once more.
void WriteColumnCountCell(Scan& s) {
  std::string text = DecodeText(s.pending);
  common::REPLACST(text, "\r\n", std::string_view(&LINE_BREAK_MARK, 1));
  ++s.column;
  if (s.column > s.ctx.settings.columnCount) s.column = 1;
  s.align = ALIGN_ASIS;
  ClearPending(s);
  WriteCellRecord(s, DecodeText(text));
}

void ColumnCountLine(Scan& s, std::string_view line) {
  // The line is taken without its leading blanks and with one blank appended; a line
  // continued ends with the continuation string just before that blank.
  std::string_view body = common::TrimLeading(line);
  if (!s.pending.empty() && s.pending.back() != ' ') s.pending.push_back(' ');
  const std::string& continuation = s.ctx.settings.continuation;
  if (!continuation.empty() && EndsWith(body, continuation)) {
    s.pending.append(body.substr(0, body.size() - continuation.size()));
    return;
  }
  s.pending.append(body);
  s.pending.push_back(' ');
  WriteColumnCountCell(s);
}

// Joins a text piece to the pending text: one blank between them, leading blanks of the
// joined text removed.  Appends in place; each blank is removed at most once.
void AppendText(Scan& s, std::string_view piece) {
  s.pending.push_back(' ');
  size_t first = s.pending.find_first_not_of(' ');
  if (first == std::string::npos) {
    s.pending.clear();
  } else if (first > 0) {
    s.pending.erase(0, first);
  }
  s.pending.append(piece);
}

AlignCode AlignmentOf(std::string_view tag) {
  auto has = [tag](std::string_view what) { return tag.find(what) != std::string_view::npos; };
  if (has("ALIGN=BLEEDLEFT") || has("ALIGN=LEFT")) return ALIGN_LEFT;
  if (has("ALIGN=CENTER")) return ALIGN_CENTER;
  if (has("ALIGN=RIGHT") || has("ALIGN=BLEEDRIGHT")) return ALIGN_RIGHT;
  if (has("ALIGN=JUSTIFY")) return ALIGN_JUSTIFY;
  return ALIGN_DEFAULT;
}

void LayOut(Scan& s) {
  if (s.store.Count() > 0) RenderTable(s.ctx, s.store);
}

// Acts on one tag; `tag` is upper-cased with its attributes, `rest` what follows it on
// the line.
void ActOnTag(Scan& s, std::string_view tag, std::string_view rest) {
  size_t blank = tag.find(' ');
  std::string_view head = blank == std::string_view::npos ? tag : tag.substr(0, blank);
  if (head.size() > kLongestTagName) return;
  std::string name(head);
  if (blank != std::string_view::npos) name += '>';

  if (name == "<BR>") {
    s.pending += LINE_BREAK_MARK;
  } else if (name == "<HR>") {
    s.pending += LINE_BREAK_MARK;
    s.pending += RULE_MARK;
    s.pending += LINE_BREAK_MARK;
  } else if (name == "<CAPTION>" || name == "<TITLE>") {
    s.ctx.settings.caption.clear();
  } else if (name == "</CAPTION>" || name == "</TITLE>") {
    s.ctx.settings.caption = DecodeText(s.pending);
    ClearPending(s);
  } else if (name == "<TABLE>") {
    if (s.storeOpen) LayOut(s);
    s.store.Clear();
    s.storeOpen = true;
    s.column = 0;
    ClearPending(s);
  } else if (name == "</TABLE>") {
    FlushCell(s);
    s.storeOpen = false;
    LayOut(s);
    WritePassThroughLine(s.ctx, rest);
  } else if (name == "<TR>") {
    FlushCell(s);
    s.column = 0;
  } else if (name == "<TD>" || name == "<TH>") {
    FlushCell(s);
    ++s.column;
    s.align = AlignmentOf(tag);
  } else if (name == "<VERBATIM>") {
    s.verbatim = true;
  } else if (name == "</VERBATIM>") {
    s.verbatim = false;
  }
}

void MarkupLine(Scan& s, std::string_view line) {
  std::string_view rest = common::TrimLeading(line);
  while (!rest.empty()) {
    size_t open = rest.find('<');
    // A "<" with no ">" after it on the line is text, and so is the rest of the line.
    size_t close = open == std::string_view::npos ? open : rest.find('>', open);
    if (open == 0 && close != std::string_view::npos) {
      std::string tag = common::UpperCase(rest.substr(0, close + 1));
      rest.remove_prefix(close + 1);
      ActOnTag(s, tag, rest);
      continue;
    }
    size_t end = close == std::string_view::npos ? rest.size() : open;
    AppendText(s, rest.substr(0, end));
    rest.remove_prefix(end);
  }
}

// What remains when the input ends: the pending cell, then the table being collected.
void FinishInput(Scan& s) {
  if (s.markup) {
    FlushCell(s);
  } else if (!s.pending.empty()) {
    WriteColumnCountCell(s);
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

}  // namespace

void ScanLines(RunContext& ctx, common::LineSource& input, common::CellStore& store) {
  Scan s(ctx, store);
  std::string line;
  while (input.ReadLine(line)) {
    CheckEscape(ctx);
    if (IsCommentLine(line)) continue;
    if (!s.markup && SwitchesToMarkup(line)) s.markup = true;
    if (s.verbatim && !EndsVerbatim(line)) {
      WritePassThroughLine(ctx, line);
      continue;
    }
    if (s.markup) {
      MarkupLine(s, line);
    } else {
      ColumnCountLine(s, line);
    }
  }
  FinishInput(s);
}

void ScanInput(RunContext& ctx) {
  const std::string& inputName = ctx.settings.inputFile;
  const std::string& outputName = ctx.settings.outputFile;
  // A name made from a directory: refused before anything is opened or created.
  if (EndsWith(outputName, "/*")) common::FailIo("create", outputName, EISDIR);

  common::InputFile input;
  input.Open(inputName, inputName);
  common::CellStore store;
  store.Create();
  common::OutputFile output;
  output.Create(outputName, outputName);
  {
    OutputBinding binding(ctx, output);
    ScanLines(ctx, input, store);
    if (ctx.settings.pageLength > 0) {
      ctx.console.Print("Pages written: ");
      ctx.console.PrintNumber(ctx.page.pagesCompleted + 1);
      ctx.console.EndLine();
    }
  }
  output.Close();
  input.Close();
  store.Remove();
}

}  // namespace formatter
