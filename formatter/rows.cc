#include "formatter/rows.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "common/cp437.h"
#include "common/strings.h"
#include "formatter/cell_format.h"
#include "formatter/output.h"
#include "formatter/run_context.h"
#include "formatter/settings.h"

namespace formatter {

// Each string: text set (1-5), single (6-10), double (11-15), blanks (16-20); within a set
// left edge, fill, stub boundary, inner boundary, right edge.
const std::array<std::string_view, 6> BORDER_STRINGS = {
    std::string_view(),
    std::string_view("+-+++"
                     "\xDA\xC4\xC2\xC2\xBF"
                     "\xC9\xCD\xCB\xD1\xBB"
                     "     ",
                     20),
    std::string_view("| |||"
                     "\xB3 \xB3\xB3\xB3"
                     "\xBA \xBA\xB3\xBA"
                     "     ",
                     20),
    std::string_view("+-+++"
                     "\xC3\xC4\xC5\xC5\xB4"
                     "\xCC\xCD\xCE\xD8\xB9"
                     "     ",
                     20),
    std::string_view("+-+++"
                     "\xC3\xC4\xC5\xC5\xB4"
                     "\xC7\xC4\xD7\xC5\xB6"
                     "     ",
                     20),
    std::string_view("+-+++"
                     "\xC0\xC4\xC1\xC1\xD9"
                     "\xC8\xCD\xCA\xCF\xBC"
                     "     ",
                     20),
};

std::string BorderLine(const TableLayout& layout, int borderSetStart, BorderLineKind kind,
                       common::TextMode mode) {
  const std::size_t start = static_cast<std::size_t>(std::clamp(borderSetStart, 1, 16)) - 1;
  const std::string_view set = BORDER_STRINGS[kind].substr(start, 5);
  std::string line(layout.boundaryTemplate);
  for (char& ch : line) {
    const int code = std::clamp(static_cast<int>(ch), 1, 5);
    ch = set[static_cast<std::size_t>(code - 1)];
  }
  // The border sets hold no control byte: every character has its own glyph.
  if (mode == common::TextMode::UTF8) return common::Cp437ToUtf8(line);
  return line;
}

const std::string& CachedBorderLine(BorderLines& cache, const TableLayout& layout,
                                    int borderSetStart, BorderLineKind kind,
                                    common::TextMode mode) {
  if (cache.borderSetStart != borderSetStart || cache.boundaryTemplate != layout.boundaryTemplate) {
    for (int k = LINE_TOP; k <= LINE_BOTTOM; ++k) {
      cache.lines[k] = BorderLine(layout, borderSetStart, static_cast<BorderLineKind>(k));
      cache.utf8Lines[k].clear();
    }
    cache.textPieces.clear();
    cache.framedText.clear();
    cache.boundaryTemplate = layout.boundaryTemplate;
    cache.borderSetStart = borderSetStart;
  }
  if (mode == common::TextMode::UTF8) {
    std::string& line = cache.utf8Lines[kind];
    if (line.empty()) line = common::Cp437ToUtf8(cache.lines[kind]);
    return line;
  }
  return cache.lines[kind];
}

namespace {

bool AnyTextLeft(const RowCells& row, int n) {
  for (int c = 1; c <= n; ++c) {
    if (!row.rest[c].empty()) return true;
  }
  return false;
}

// The room for text of column `c`.
std::size_t TextRoom(const TableLayout& layout, int c, std::size_t buffer) {
  const long long room = static_cast<long long>(layout.columnWidths[c]) -
                         2 * static_cast<long long>(buffer) - (c == 1 ? 2 : 1);
  return room > 0 ? static_cast<std::size_t>(room) : 0;
}

// The text line's skeleton in UTF-8 as the pieces between the cell areas (n + 1 of them),
// cut once per layout and style.
const std::vector<std::string>& TextPieces(const TableLayout& layout, BorderLines& borders,
                                           const std::string& skeleton, std::size_t buffer) {
  std::vector<std::string>& pieces = borders.textPieces;
  if (!pieces.empty()) return pieces;
  const int n = layout.columnCount;
  std::size_t from = 0;
  std::size_t position = buffer + 1;
  for (int c = 1; c <= n; ++c) {
    const std::size_t w = TextRoom(layout, c, buffer);
    const std::size_t end = std::min(position, skeleton.size());
    pieces.push_back(common::Cp437ToUtf8(std::string_view(skeleton).substr(from, end - from)));
    from = std::min(position + w, skeleton.size());
    position += w + 2 * buffer + 1;
  }
  pieces.push_back(common::Cp437ToUtf8(std::string_view(skeleton).substr(from)));
  return pieces;
}

// One text line of the row in UTF-8 mode, appended to `line`: skeleton pieces and cell
// lines of exactly their room in columns, so every line of the table has one display width.
void BuildUtf8Line(const Settings& settings, const TableLayout& layout, RowCells& row,
                   const std::string& skeleton, std::size_t buffer,
                   const std::array<std::string_view, MAX_COLUMNS + 1>& numbers, int numeric,
                   std::string& line) {
  const int n = layout.columnCount;
  const std::vector<std::string>& pieces = TextPieces(layout, row.borders, skeleton, buffer);
  std::size_t position = buffer + 1;
  for (int c = 1; c <= n; ++c) {
    const std::size_t w = TextRoom(layout, c, buffer);
    line.append(pieces[static_cast<std::size_t>(c - 1)]);
    // A clamped table width leaves no area: the line is still cut off the cell.
    const TextMarks marks = MarksOf(row.dataTexts[c]);
    const DecimalBlock& block = layout.decimalBlocks[c];
    if (position + w > skeleton.size()) {
      std::string dropped;
      if (!row.rest[c].empty()) {
        AppendCellLine(row.rest[c], static_cast<int>(w), row.codes[c], numeric, settings.rule,
                       dropped, marks);
      }
    } else if (row.rest[c].empty()) {
      line.append(w, ' ');
    } else if (!numbers[c].empty() && w >= block.Width()) {
      AppendDecimalNumber(numbers[c], w, block, line);
      row.rest[c] = {};
    } else {
      AppendCellLine(row.rest[c], static_cast<int>(w), row.codes[c], numeric, settings.rule, line,
                     marks);
    }
    position += w + 2 * buffer + 1;
  }
  line.append(pieces[static_cast<std::size_t>(n)]);
}

// Where WriteRowLines puts its lines.  A text line is built in place: in bytes mode
// OpenText() puts the text line's skeleton and gives the offset in Buffer() where the
// skeleton begins, CloseText() ends the line; in UTF-8 mode Open() gives the offset where
// the line begins, Close() ends it.  Any other line is handed whole to Emit().
//
// Lines appended to a string, each after a margin and with its line end.
struct AppendedLines {
  std::string& out;
  std::size_t margin;
  std::string_view lineEnd;
  std::size_t count = 0;

  std::string& Buffer() { return out; }
  std::size_t Open() {
    out.append(margin, ' ');
    return out.size();
  }
  void Close() {
    out.append(lineEnd);
    ++count;
  }
  void Emit(std::string_view line) {
    Open();
    out.append(line);
    Close();
  }
  // The margin, the skeleton and the line end in one append, from the text line kept
  // framed so with the border lines.
  std::size_t OpenText(BorderLines& borders, const std::string& skeleton) {
    std::string& framed = borders.framedText;
    if (framed.empty() || borders.framedMargin != margin || borders.framedEnd != lineEnd) {
      framed.assign(margin, ' ');
      framed.append(skeleton);
      framed.append(lineEnd);
      borders.framedMargin = margin;
      borders.framedEnd = lineEnd;
    }
    out.append(framed);
    return out.size() - lineEnd.size() - skeleton.size();
  }
  void CloseText() { ++count; }
};

// Lines handed to the page writer one at a time, built in the row's line buffer.
struct EmittedLines {
  RunContext& ctx;

  std::string& Buffer() { return ctx.row.line; }
  std::size_t Open() {
    ctx.row.line.clear();
    return 0;
  }
  void Close() { EmitTableLine(ctx, ctx.row.line); }
  void Emit(std::string_view line) { EmitTableLine(ctx, line); }
  std::size_t OpenText(BorderLines&, const std::string& skeleton) {
    ctx.row.line.assign(skeleton);
    return 0;
  }
  void CloseText() { Close(); }
};

// The text lines of the row in `row` and the line under it, put to `lines`.
template <class Lines>
void WriteRowLines(const Settings& settings, const TableLayout& layout, RowCells& row,
                   Lines& lines) {
  const int n = layout.columnCount;
  const std::size_t buffer = static_cast<std::size_t>(std::max(settings.buffer, 0));
  const bool headerRow = row.headerRow;
  // /ALIGNN=D lines up the number cells of the block; every other number is right-aligned.
  const bool decimal = settings.alignNumeric == ALIGN_DECIMAL;
  const int numeric = decimal ? ALIGN_RIGHT : settings.alignNumeric;
  std::array<std::string_view, MAX_COLUMNS + 1>& numbers = row.numbers;
  std::array<std::size_t, MAX_COLUMNS + 1>& rooms = row.rooms;
  std::array<std::size_t, MAX_COLUMNS + 1>& starts = row.starts;
  const common::TextMode mode = settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;

  std::size_t position = buffer + 1;
  for (int c = 1; c <= n; ++c) {
    if (row.codes[c] == ALIGN_DEFAULT) {
      row.codes[c] = headerRow ? settings.alignHeader
                     : c == 1  ? settings.alignStub
                               : settings.alignDefault;
    }
    row.rest[c] = row.texts[c];
    numbers[c] = decimal && !headerRow ? NumberCell(row.texts[c], MarksOf(row.dataTexts[c]))
                                       : std::string_view();
    rooms[c] = TextRoom(layout, c, buffer);
    starts[c] = position;
    position += rooms[c] + 2 * buffer + 1;
  }

  const std::string& skeleton =
      CachedBorderLine(row.borders, layout, settings.borderSetStart, LINE_TEXT);
  if (mode == common::TextMode::UTF8) {
    while (AnyTextLeft(row, n)) {
      std::string& line = lines.Buffer();
      lines.Open();
      BuildUtf8Line(settings, layout, row, skeleton, buffer, numbers, numeric, line);
      lines.Close();
    }
  } else {
    // The columns with text left, in order: a column drops out once its text is used up,
    // and the lines end when none is left.
    std::array<int, MAX_COLUMNS> active;
    std::size_t activeCount = 0;
    for (int c = 1; c <= n; ++c) {
      if (!row.rest[c].empty()) active[activeCount++] = c;
    }
    while (activeCount > 0) {
      // Each column's text area of the skeleton is overwritten by its cell line.
      const std::size_t start = lines.OpenText(row.borders, skeleton);
      const std::span<char> text = std::span<char>(lines.Buffer()).subspan(start, skeleton.size());
      std::size_t kept = 0;
      for (std::size_t i = 0; i < activeCount; ++i) {
        const int c = active[i];
        const std::size_t w = rooms[c];
        // No area when the table width was clamped: the line is still cut off the cell.
        const std::span<char> area =
            starts[c] + w <= text.size() ? text.subspan(starts[c], w) : std::span<char>();
        // The area beyond the bytes placed keeps the skeleton's blanks (the text line of
        // every border style is blank inside its columns); a used-up cell leaves it so,
        // whatever its alignment: no line to cut.
        const DecimalBlock& block = layout.decimalBlocks[c];
        if (!numbers[c].empty() && w >= block.Width()) {
          PlaceDecimalNumber(numbers[c], w, block, area);
          row.rest[c] = {};
        } else if (row.plain[c]) {
          // A text with no mark is cut line after line without looking for one.
          PlacePlainCellLine(row.rest[c], static_cast<int>(w), row.codes[c], numeric, area);
        } else {
          PlaceCellLine(row.rest[c], static_cast<int>(w), row.codes[c], numeric, settings.rule,
                        area, MarksOf(row.dataTexts[c]));
        }
        if (!row.rest[c].empty()) active[kept++] = c;
      }
      activeCount = kept;
      lines.CloseText();
    }
  }

  const bool noLines = settings.border == "N";
  const bool noRowSeparator = !settings.border.empty() && settings.border.back() == 'V';
  if (!noLines) {
    const int set = settings.borderSetStart;
    if (row.lastRow) {
      lines.Emit(std::string_view(CachedBorderLine(row.borders, layout, set, LINE_BOTTOM, mode)));
    } else if (headerRow) {
      lines.Emit(std::string_view(
          CachedBorderLine(row.borders, layout, set, LINE_HEADER_SEPARATOR, mode)));
    } else if (!noRowSeparator) {
      lines.Emit(
          std::string_view(CachedBorderLine(row.borders, layout, set, LINE_ROW_SEPARATOR, mode)));
    }
  }
  row.codes.fill(0);
  row.headerRow = false;
}

}  // namespace

std::size_t AppendRowText(const Settings& settings, const TableLayout& layout, RowCells& row,
                          std::size_t margin, std::string& out) {
  AppendedLines lines{out, margin, settings.lineFeedOnly ? "\n" : "\r\n"};
  WriteRowLines(settings, layout, row, lines);
  return lines.count;
}

void RenderRow(RunContext& ctx) {
  const bool headerRow = ctx.row.headerRow;
  StartSectionState(ctx);
  if (headerRow) StartPage(ctx);
  EmittedLines lines{ctx};
  WriteRowLines(ctx.settings, ctx.layout, ctx.row, lines);

  const Settings& settings = ctx.settings;

  if (settings.pageLength > 0) {
    // The header row is never moved off the page that its caption and top border opened.
    if (!headerRow && ctx.page.linesOnPage > settings.pageLength) StartPage(ctx);
    ReplaySectionLines(ctx);
  }
}

void ClearRowCells(RowCells& row) {
  for (int c = 0; c <= row.used; ++c) {
    row.texts[c].clear();
    row.rest[c] = {};
  }
  row.used = 0;
}

void SetRowCell(RowCells& row, int column, std::string_view text, int align, bool dataText,
                common::TextMode mode) {
  std::string& cell = row.texts[column];
  const TextMarks marks = MarksOf(dataText);
  // Tabs and marks looked for at once: most texts hold neither.
  const char rule = marks.rules ? RULE_MARK : marks.lineBreak;
  const std::size_t stop = common::SpanWithout(text, '\t', marks.lineBreak, rule);
  if (stop == text.size()) {
    cell.assign(text);
    row.plain[column] = true;
  } else if (text[stop] != '\t' && text.find('\t', stop) == std::string_view::npos) {
    cell.assign(text);
    row.plain[column] = false;
  } else {
    cell = ExpandTabs(text, mode, marks);
    row.plain[column] = !HoldsMark(cell, marks);
  }
  row.codes[column] = align;
  row.dataTexts[column] = dataText;
  row.used = std::max(row.used, column);
}

std::size_t RowOutputBound(const RowCells& row, const TableLayout& layout, std::size_t margin) {
  std::size_t longest = 0;
  std::size_t total = 0;
  for (int c = 0; c <= row.used; ++c) {
    const std::size_t size = row.texts[c].size();
    longest = std::max(longest, size);
    total += size;
  }
  const std::size_t lineSize = margin + 3 * static_cast<std::size_t>(layout.tableWidth) + 2;
  return (longest + 2) * lineSize + 3 * total;
}

namespace {

// The bytes of rows gathered before they are written, when rows are gathered at all.
constexpr std::size_t kRowBuffer = 1 << 19;

}  // namespace

void RowPass(RunContext& ctx, common::CellStore& store) {
  RowCells& row = ctx.row;
  row.headerRow = true;
  row.lastRow = false;
  StartTableState(ctx);
  const Settings& settings = ctx.settings;
  const common::TextMode mode = settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;

  // Without paging or echo the rows after the first are gathered and written in large
  // pieces; a row that could write more than the buffer holds is written line by line.
  const bool gather = settings.pageLength <= 0 && !settings.debug && ctx.output != nullptr &&
                      ctx.workerTuning.gatherRows;
  const std::size_t margin = CentreMargin(settings, ctx.layout);
  std::string gathered;
  const auto flush = [&] {
    if (gathered.empty()) return;
    ctx.output->Write(gathered);
    gathered.clear();
  };
  const auto render = [&] {
    if (!gather || row.headerRow || RowOutputBound(row, ctx.layout, margin) > kRowBuffer) {
      flush();
      RenderRow(ctx);
      return;
    }
    ctx.page.linesOnPage +=
        static_cast<long long>(AppendRowText(settings, ctx.layout, row, margin, gathered));
    if (gathered.size() >= kRowBuffer) flush();
  };

  bool open = false;
  ForEachRowCell(store,
                 [&](const common::CellRecord& record, std::string_view text, bool startsRow) {
                   CheckEscape(ctx);
                   if (startsRow) {
                     if (open) render();
                     open = true;
                     ClearRowCells(row);
                   }
                   SetRowCell(row, record.column, text, record.align, record.dataText, mode);
                 });
  row.lastRow = true;
  if (open) render();
  flush();
  ReleaseRowCells(row);
}

void ReleaseRowCells(RowCells& row) {
  for (std::string& text : row.texts) {
    text.clear();
    text.shrink_to_fit();
  }
  for (std::string_view& rest : row.rest) rest = {};
  row.used = 0;
}

}  // namespace formatter
