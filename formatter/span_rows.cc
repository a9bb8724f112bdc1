#include "formatter/span_rows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/cp437.h"
#include "formatter/cell_format.h"
#include "formatter/layout.h"
#include "formatter/output.h"
#include "formatter/rows.h"
#include "formatter/run_context.h"
#include "formatter/settings.h"

namespace formatter {
namespace {

// Box characters by the lines that meet (index: up 8, down 4, left 2, right 1), one table
// per pair of vertical and horizontal weights.
constexpr std::string_view kSingleSingle(
    " \xC4\xC4\xC4\xB3\xDA\xBF\xC2\xB3\xC0\xD9\xC1\xB3\xC3\xB4\xC5", 16);
constexpr std::string_view kDoubleDouble(
    " \xCD\xCD\xCD\xBA\xC9\xBB\xCB\xBA\xC8\xBC\xCA\xBA\xCC\xB9\xCE", 16);
constexpr std::string_view kSingleVerticalDouble(
    " \xCD\xCD\xCD\xB3\xD5\xB8\xD1\xB3\xD4\xBE\xCF\xB3\xC6\xB5\xD8", 16);
constexpr std::string_view kDoubleVerticalSingle(
    " \xC4\xC4\xC4\xBA\xD6\xB7\xD2\xBA\xD3\xBD\xD0\xBA\xC7\xB6\xD7", 16);

// The drawing of one grid: its slots' owners, the column edges and the border style.
struct Drawing {
  Drawing(RunContext& ctx, SpanGrid& grid) : ctx(ctx), grid(grid), n(grid.columns) {}

  RunContext& ctx;
  SpanGrid& grid;
  int n;
  std::vector<int> owner;                         // rows * n: the cell index of each slot
  std::array<long long, MAX_COLUMNS + 1> edge{};  // edge[k]: line position after column k
  std::size_t buffer = 0;
  int set = 0;                  // 0-based start of the style's characters
  bool noLines = false;         // "N": no border line at all
  bool noRowSeparator = false;  // "…V": no line between body rows
  std::unordered_map<int, std::vector<std::string>> cellLines;  // of the band being drawn
  std::string line;

  int Owner(int r, int c) const {
    return owner[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) +
                 static_cast<std::size_t>(c - 1)];
  }
  const SpanCell& Cell(int id) const { return grid.cells[static_cast<std::size_t>(id)]; }
  int LastColumn(int id) const { return Cell(id).column + Cell(id).colSpan - 1; }
  int LastRow(int id) const { return Cell(id).row + Cell(id).rowSpan - 1; }
};

// The boundary code of the template (1 left edge, 3 stub, 4 inner, 5 right edge) after
// column k (0: the left edge).
int BoundaryCode(int k, int n) {
  if (k == 0) return 1;
  if (k == n) return 5;
  return k == 1 ? 3 : 4;
}

char BorderByte(const Drawing& d, BorderLineKind kind, int code) {
  return BORDER_STRINGS[kind][static_cast<std::size_t>(d.set + code - 1)];
}

// Border bytes are CP437, as those of BorderLine; under /UTF8 they are written as the
// characters they stand for, as the text lines are.
void PutBorder(Drawing& d, char byte, std::size_t count = 1) {
  if (!d.ctx.settings.utf8) {
    d.line.append(count, byte);
    return;
  }
  const std::string_view glyph = common::Cp437Glyph(static_cast<unsigned char>(byte));
  for (std::size_t i = 0; i < count; ++i) d.line.append(glyph);
}

// Line positions of columns c..e between the bar before c (or the left edge) and the bar
// after e: the two buffers and the text room.
long long RegionWidth(const Drawing& d, int c, int e) {
  return d.edge[e] - d.edge[c - 1] - 1 - (c == 1 ? 1 : 0);
}

long long TextRoom(const Drawing& d, int c, int e) {
  return std::max(0LL, RegionWidth(d, c, e) - 2 * static_cast<long long>(d.buffer));
}

// A vertical line between the cells of row r on both sides of boundary k.
bool BarAt(const Drawing& d, int r, int k) {
  return k == 0 || k == d.n || d.Owner(r, k) != d.Owner(r, k + 1);
}

int ResolvedAlignment(const Settings& s, const SpanCell& cell, bool header) {
  if (cell.align != ALIGN_DEFAULT && cell.align != 0) return cell.align;
  if (header) return s.alignHeader;
  return cell.column == 1 ? s.alignStub : s.alignDefault;
}

// The cell's lines cut and aligned for its text room, each exactly as long as the room.
std::vector<std::string> CellLines(const Drawing& d, const SpanCell& cell, bool header) {
  std::vector<std::string> lines;
  const Settings& s = d.ctx.settings;
  const long long room = TextRoom(d, cell.column, cell.column + cell.colSpan - 1);
  const int align = ResolvedAlignment(s, cell, header);
  std::string_view rest = cell.text;
  // Decimal points are lined up only in tables without spans; here numbers go right.
  const int numeric = s.alignNumeric == ALIGN_DECIMAL ? ALIGN_RIGHT : s.alignNumeric;
  while (!rest.empty()) {
    const std::size_t before = rest.size();
    std::string text;
    if (s.utf8) {
      AppendCellLine(rest, static_cast<int>(room), align, numeric, s.rule, text,
                     MarksOf(cell.dataText));
    } else {
      text.assign(static_cast<std::size_t>(room), ' ');
      PlaceCellLine(rest, static_cast<int>(room), align, numeric, s.rule, text,
                    MarksOf(cell.dataText));
    }
    lines.push_back(std::move(text));
    if (rest.size() == before) break;  // no progress: never loop on a bad width
  }
  return lines;
}

// Buffers, the cell's line `index` (blanks past its last line) and buffers, for columns c..e.
void PutRegion(Drawing& d, int id, long long index, int c, int e) {
  const long long room = TextRoom(d, c, e);
  const long long blanks = RegionWidth(d, c, e) - room;
  d.line.append(static_cast<std::size_t>(std::min<long long>(blanks, d.buffer)), ' ');
  const std::vector<std::string>& lines = d.cellLines[id];
  if (index >= 0 && index < static_cast<long long>(lines.size())) {
    d.line.append(lines[static_cast<std::size_t>(index)]);
  } else {
    d.line.append(static_cast<std::size_t>(room), ' ');
  }
  d.line.append(static_cast<std::size_t>(blanks - std::min<long long>(blanks, d.buffer)), ' ');
}

// A text line of row r; `y` is its line within the band, `top` the band's row tops.
void EmitTextLine(Drawing& d, int r, long long y, const std::vector<long long>& top, int first) {
  d.line.clear();
  PutBorder(d, BorderByte(d, LINE_TEXT, 1));
  for (int k = 1; k <= d.n;) {
    const int id = d.Owner(r, k);
    const int e = d.LastColumn(id);
    PutRegion(d, id, y - top[static_cast<std::size_t>(d.Cell(id).row - first)], k, e);
    PutBorder(d, BorderByte(d, LINE_TEXT, BoundaryCode(e, d.n)));
    k = e + 1;
  }
  EmitTableLine(d.ctx, d.line);
}

// The line of `kind` under row r, above row `below` (-1: the bottom border).  Columns whose
// cell covers both rows go on with that cell's text; the others carry the rule.
void EmitRuleLine(Drawing& d, BorderLineKind kind, int r, int below, long long y,
                  const std::vector<long long>& top, int first) {
  const char fill = BorderByte(d, kind, 2);
  const auto rule = [&](int k) { return below < 0 || d.Owner(r, k) != d.Owner(below, k); };
  const auto junction = [&](int k) {
    const char vertical = BorderByte(d, LINE_TEXT, BoundaryCode(k, d.n));
    const bool down = below >= 0 && BarAt(d, below, k);
    return JunctionChar(vertical, fill, BarAt(d, r, k), down, k > 0 && rule(k),
                        k < d.n && rule(k + 1));
  };
  d.line.clear();
  PutBorder(d, junction(0));
  for (int k = 1; k <= d.n; ++k) {
    if (rule(k)) {
      PutBorder(d, fill, static_cast<std::size_t>(RegionWidth(d, k, k)));
    } else {
      const int id = d.Owner(r, k);
      const int e = d.LastColumn(id);
      PutRegion(d, id, y - top[static_cast<std::size_t>(d.Cell(id).row - first)], k, e);
      k = e;
    }
    PutBorder(d, junction(k));
  }
  EmitTableLine(d.ctx, d.line);
}

// Rows first..last, which no span leaves: their lines and the line under the last one.
void DrawBand(Drawing& d, int first, int last, bool header) {
  const std::size_t count = static_cast<std::size_t>(last - first + 1);
  std::vector<long long> height(count, 0);
  std::vector<int> tall;  // cells over several rows
  d.cellLines.clear();
  for (int r = first; r <= last; ++r) {
    for (int c = 1; c <= d.n; ++c) {
      const int id = d.Owner(r, c);
      const SpanCell& cell = d.Cell(id);
      if (cell.row != r || cell.column != c) continue;
      std::vector<std::string>& lines = d.cellLines[id] = CellLines(d, cell, header);
      if (cell.rowSpan == 1) {
        long long& h = height[static_cast<std::size_t>(r - first)];
        h = std::max(h, static_cast<long long>(lines.size()));
      } else {
        tall.push_back(id);
      }
    }
    CheckEscape(d.ctx);
  }
  const bool inside = !d.noLines && (header || !d.noRowSeparator);
  // A cell over several rows makes its last row grow when their lines are too few; the
  // cells ending first settle the rows that later ones include.
  std::sort(tall.begin(), tall.end(), [&](int a, int b) { return d.LastRow(a) < d.LastRow(b); });
  for (int id : tall) {
    const SpanCell& cell = d.Cell(id);
    long long available = inside ? cell.rowSpan - 1 : 0;
    for (int r = cell.row; r <= d.LastRow(id); ++r) {
      available += height[static_cast<std::size_t>(r - first)];
    }
    const long long needed = static_cast<long long>(d.cellLines[id].size());
    if (needed > available)
      height[static_cast<std::size_t>(d.LastRow(id) - first)] += needed - available;
  }
  std::vector<long long> top(count, 0);
  for (std::size_t i = 1; i < count; ++i) top[i] = top[i - 1] + height[i - 1] + (inside ? 1 : 0);

  for (int r = first; r <= last; ++r) {
    const std::size_t i = static_cast<std::size_t>(r - first);
    for (long long t = 0; t < height[i]; ++t) EmitTextLine(d, r, top[i] + t, top, first);
    if (r < last && inside) {
      EmitRuleLine(d, LINE_ROW_SEPARATOR, r, r + 1, top[i] + height[i], top, first);
    }
  }
  if (d.noLines) return;
  const long long y = top[count - 1] + height[count - 1];
  if (last == d.grid.rows - 1) {
    EmitRuleLine(d, LINE_BOTTOM, last, -1, y, top, first);
  } else if (header && last == d.grid.headerRows - 1) {
    EmitRuleLine(d, LINE_HEADER_SEPARATOR, last, last + 1, y, top, first);
  } else if (header || !d.noRowSeparator) {
    EmitRuleLine(d, LINE_ROW_SEPARATOR, last, last + 1, y, top, first);
  }
}

// The last row of the band that starts at row `first`.
int BandEnd(const Drawing& d, int first) {
  int last = first;
  for (int r = first; r <= last; ++r) {
    for (int c = 1; c <= d.n; ++c) last = std::max(last, d.LastRow(d.Owner(r, c)));
  }
  return last;
}

// Every slot's owner; slots that no cell covers get an empty cell of their own.
void FillOwners(Drawing& d) {
  SpanGrid& grid = d.grid;
  d.owner.assign(static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(d.n), -1);
  const std::size_t given = grid.cells.size();
  for (std::size_t i = 0; i < given; ++i) {
    const SpanCell& cell = grid.cells[i];
    for (int r = cell.row; r < cell.row + cell.rowSpan; ++r) {
      for (int c = cell.column; c < cell.column + cell.colSpan; ++c) {
        d.owner[static_cast<std::size_t>(r) * static_cast<std::size_t>(d.n) +
                static_cast<std::size_t>(c - 1)] = static_cast<int>(i);
      }
    }
  }
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 1; c <= d.n; ++c) {
      int& slot = d.owner[static_cast<std::size_t>(r) * static_cast<std::size_t>(d.n) +
                          static_cast<std::size_t>(c - 1)];
      if (slot >= 0) continue;
      slot = static_cast<int>(grid.cells.size());
      grid.cells.push_back(SpanCell{r, c, 1, 1, ALIGN_DEFAULT, {}, true});
    }
  }
}

// Widths from the cells of one column, then room for the cells over several columns:
// as much as their widest line, as far as the requested width allows.
void LayOutGrid(Drawing& d) {
  RunContext& ctx = d.ctx;
  std::array<int, MAX_COLUMNS + 1> widest{};
  const common::TextMode mode =
      ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
  ctx.layout.widestClusters.fill(0);
  for (const SpanCell& cell : d.grid.cells) {
    if (cell.text.empty()) continue;
    const CellMeasure m = MeasureCell(cell.text, mode, MarksOf(cell.dataText));
    // A spanned cell's widest character must fit its first column, whatever the others.
    int& cluster = ctx.layout.widestClusters[cell.column];
    if (mode == common::TextMode::UTF8) cluster = std::max(cluster, m.widestCluster);
    if (cell.colSpan == 1) widest[cell.column] = std::max(widest[cell.column], m.widestLine);
  }
  ComputeWidths(ctx, widest, d.n);
  AdjustColumns(ctx);
  std::array<int, MAX_COLUMNS + 1>& widths = ctx.layout.columnWidths;
  const long long fixed = 2 * static_cast<long long>(d.buffer) + 1;
  for (const SpanCell& cell : d.grid.cells) {
    if (cell.colSpan == 1 || cell.text.empty()) continue;
    const int last = cell.column + cell.colSpan - 1;
    long long covered = 0;
    long long total = 0;
    for (int c = 1; c <= d.n; ++c) {
      total += widths[c];
      if (c >= cell.column && c <= last) covered += widths[c];
    }
    const long long edges = fixed + (cell.column == 1 ? 1 : 0);
    const long long cap = ctx.settings.width - (total - covered) - edges;
    const long long need = std::min<long long>(WidestLine(cell.text, mode, MarksOf(cell.dataText)),
                                               std::max(cap, 1LL));
    const long long missing = need - (covered - edges);
    if (missing <= 0) continue;
    for (int c = cell.column; c <= last; ++c) {
      const long long share = missing / cell.colSpan + (c - cell.column < missing % cell.colSpan);
      widths[c] = static_cast<int>(std::min<long long>(widths[c] + share, 1 << 30));
    }
  }
  FinishLayout(ctx);
  d.edge[0] = 0;
  for (int c = 1; c <= d.n; ++c) d.edge[c] = d.edge[c - 1] + widths[c];
  // The top border, drawn from the template, runs straight over the first row's spans.
  std::string& tmpl = ctx.layout.boundaryTemplate;
  for (const SpanCell& cell : d.grid.cells) {
    if (cell.row != 0) break;
    for (int c = cell.column; c < cell.column + cell.colSpan - 1; ++c) {
      const long long at = d.edge[c] - 1;
      if (at >= 0 && at < static_cast<long long>(tmpl.size())) {
        tmpl[static_cast<std::size_t>(at)] = '\x02';
      }
    }
  }
}

void DrawSpanTable(RunContext& ctx, SpanGrid& grid) {
  Drawing d(ctx, grid);
  const Settings& s = ctx.settings;
  d.buffer = static_cast<std::size_t>(std::max(s.buffer, 0));
  d.set = std::clamp(s.borderSetStart, 1, 16) - 1;
  d.noLines = s.border == "N";
  d.noRowSeparator = !s.border.empty() && s.border.back() == 'V';
  FillOwners(d);
  LayOutGrid(d);

  const bool paging = s.pageLength > 0;
  StartTableState(ctx);
  ctx.row.headerRow = true;
  StartSectionState(ctx);
  StartPage(ctx);
  int r = 0;
  while (r < grid.headerRows) {
    const int last = BandEnd(d, r);
    DrawBand(d, r, last, true);
    r = last + 1;
  }
  ctx.row.headerRow = false;
  if (paging) ReplaySectionLines(ctx);
  while (r < grid.rows) {
    const int last = BandEnd(d, r);
    StartSectionState(ctx);
    DrawBand(d, r, last, false);
    if (paging) {
      if (ctx.page.linesOnPage > s.pageLength) StartPage(ctx);
      ReplaySectionLines(ctx);
    }
    r = last + 1;
  }
  d.cellLines.clear();
}

// Today's path: every row's slots as records of the store, then the layout and row pass.
void DrawThroughStore(RunContext& ctx, common::CellStore& store, const SpanGrid& grid) {
  store.Clear();
  std::size_t next = 0;
  const std::string empty;
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 1; c <= grid.columns; ++c) {
      const SpanCell* cell = nullptr;
      if (next < grid.cells.size() && grid.cells[next].row == r && grid.cells[next].column == c) {
        cell = &grid.cells[next++];
      }
      store.Append(c, cell != nullptr ? cell->align : ALIGN_DEFAULT,
                   cell != nullptr ? std::string_view(cell->text) : std::string_view(empty),
                   cell == nullptr || cell->dataText);
    }
    CheckEscape(ctx);
  }
  RenderTable(ctx, store);
  store.Clear();
}

}  // namespace

char JunctionChar(char vertical, char fill, bool up, bool down, bool left, bool right) {
  const bool upright = up || down;
  const bool across = left || right;
  if (vertical == '|' || fill == '-') {
    if (upright) return across ? '+' : '|';
    return across ? '-' : ' ';
  }
  const bool verticalDouble = vertical == '\xBA';
  const bool fillDouble = fill == '\xCD';
  if ((!verticalDouble && vertical != '\xB3') || (!fillDouble && fill != '\xC4')) {
    return upright ? vertical : across ? fill : ' ';
  }
  const std::string_view table = verticalDouble
                                     ? (fillDouble ? kDoubleDouble : kDoubleVerticalSingle)
                                     : (fillDouble ? kSingleVerticalDouble : kSingleSingle);
  return table[static_cast<std::size_t>((up ? 8 : 0) | (down ? 4 : 0) | (left ? 2 : 0) |
                                        (right ? 1 : 0))];
}

bool HasSpans(const SpanGrid& grid) {
  if (grid.headerRows > 1) return true;
  return std::any_of(grid.cells.begin(), grid.cells.end(),
                     [](const SpanCell& c) { return c.rowSpan > 1 || c.colSpan > 1; });
}

void RenderGrid(RunContext& ctx, common::CellStore& store, SpanGrid& grid) {
  if (grid.rows <= 0 || grid.columns <= 0) return;
  if (HasSpans(grid)) {
    DrawSpanTable(ctx, grid);
  } else {
    DrawThroughStore(ctx, store, grid);
  }
}

}  // namespace formatter
