#include "formatter/html_reader.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/early_end.h"
#include "common/std_streams.h"
#include "common/text_width.h"
#include "formatter/layout.h"
#include "formatter/output.h"
#include "formatter/run_context.h"
#include "formatter/settings.h"

namespace formatter {
namespace {

// Columns whose slots are followed while the grid is built: one beyond the limit tells
// that a cell starts past it.
constexpr int kTracked = MAX_COLUMNS + 1;
constexpr long long kMaxColSpan = 1000;
constexpr long long kMaxRowSpan = 65534;
// Tables inside cells are read as lines down to this depth, deeper ones as plain text, so
// that the reader's recursion stays bounded whatever the document.
constexpr int kMaxInnerTableDepth = 32;
// The no-break space that blanks of preformatted text become.
constexpr char32_t kNoBreakSpace = 0xA0;

// The parser's options: parse errors are not recorded (browsers ignore them, and keeping
// them costs time and memory without bound on broken pages).
GumboOptions ParserOptions() {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  return options;
}

// The parser's output, destroyed on every way out.
struct ParsedDocument {
  explicit ParsedDocument(std::string_view utf8)
      : options(ParserOptions()),
        output(gumbo_parse_with_options(&options, utf8.data(), utf8.size())) {}
  ~ParsedDocument() {
    if (output != nullptr) gumbo_destroy_output(&options, output);
  }
  ParsedDocument(const ParsedDocument&) = delete;
  ParsedDocument& operator=(const ParsedDocument&) = delete;
  GumboOptions options;
  GumboOutput* output;
};

bool IsElement(const GumboNode* node, GumboTag tag) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag &&
         node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

const GumboVector& Children(const GumboNode* node) {
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

const GumboNode* Child(const GumboNode* node, unsigned i) {
  return static_cast<const GumboNode*>(Children(node).data[i]);
}

std::string_view Attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, name);
  return attribute != nullptr ? std::string_view(attribute->value) : std::string_view();
}

bool IsHtmlSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsBlock(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
      return true;
    default:
      return false;
  }
}

// Elements whose content is never shown.
bool IsHidden(const GumboNode* node) {
  if (node->type == GUMBO_NODE_TEMPLATE || node->type == GUMBO_NODE_COMMENT) return true;
  if (node->type != GUMBO_NODE_ELEMENT) return false;
  const GumboTag tag = node->v.element.tag;
  return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TEMPLATE;
}

// Reads the next code point of well-formed UTF-8 (the parser's output) off `text`.
char32_t NextCodePoint(std::string_view& text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  size = std::min(size, text.size());
  char32_t cp = size == 1 ? lead : lead & (0x7Fu >> size);
  for (std::size_t i = 1; i < size; ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  text.remove_prefix(size);
  return cp;
}

// The size of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none.
std::size_t WellFormedSize(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t size = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < size) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < size; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return size;
}

// A finished cell text: a data text (LF breaks, every other byte a character) unless it
// holds a rule, which only the marked form can carry.
struct BuiltText {
  std::string text;
  bool dataText = true;
};

// A cell or caption text being built as a browser lays it out: blanks collapsed, blocks on
// lines of their own, characters in the output's character set.  Breaks are LF, which no
// character becomes; rules are kept by position until the text is finished.
class TextBuilder {
 public:
  explicit TextBuilder(bool utf8) : utf8_(utf8) {}

  void Text(std::string_view text, bool pre) {
    while (!text.empty()) {
      const char32_t cp = NextCodePoint(text);
      if (pre) {
        PreCharacter(cp);
      } else if (IsHtmlSpace(cp)) {
        if (lineHasText_) pendingBlank_ = true;
      } else {
        StartContent();
        Character(cp);
      }
    }
  }
  // The start or end of a block: what follows begins a line.
  void BlockEdge() {
    if (lineHasText_) pendingBreak_ = true;
    pendingBlank_ = false;
  }
  void Break() {
    FlushBreak();
    NewLine();
  }
  void Rule() {
    if (lineHasText_) text_ += DATA_LINE_BREAK;
    rules_.push_back(text_.size());
    text_ += RULE_MARK;
    lineHasText_ = true;
    pendingBreak_ = true;
    pendingBlank_ = false;
  }
  // A line of its own, already in the output's character set.
  void Line(std::string_view converted) {
    if (lineHasText_) text_ += DATA_LINE_BREAK;
    text_.append(converted);
    lineHasText_ = true;
    pendingBreak_ = true;
    pendingBlank_ = false;
  }
  // The text as a data text, or marked when it holds a rule: then a character whose byte
  // is a mark is written "?".
  BuiltText Finish() {
    Trim();
    if (rules_.empty()) return {std::move(text_), true};
    return {Marked(), false};
  }
  // The marked form, as captions are kept.
  std::string FinishMarked() {
    Trim();
    return Marked();
  }
  // One line: breaks and rules become blanks (a cell of a table inside a cell).
  std::string FinishFlat() {
    Trim();
    for (char& c : text_) {
      if (c == DATA_LINE_BREAK) c = ' ';
    }
    for (std::size_t at : rules_) text_[at] = ' ';
    return std::move(text_);
  }

 private:
  void Trim() {
    while (!text_.empty() && (text_.back() == DATA_LINE_BREAK || text_.back() == ' ')) {
      text_.pop_back();
    }
  }
  std::string Marked() {
    std::string marked(std::move(text_));
    for (char& c : marked) {
      if (c == LINE_BREAK_MARK || c == RULE_MARK) {
        c = '?';
      } else if (c == DATA_LINE_BREAK) {
        c = LINE_BREAK_MARK;
      }
    }
    for (std::size_t at : rules_) marked[at] = RULE_MARK;
    return marked;
  }
  void NewLine() {
    text_ += DATA_LINE_BREAK;
    lineHasText_ = false;
    pendingBlank_ = false;
    column_ = 0;
  }
  void FlushBreak() {
    if (!pendingBreak_) return;
    pendingBreak_ = false;
    NewLine();
  }
  void StartContent() {
    FlushBreak();
    if (pendingBlank_ && lineHasText_) {
      text_ += ' ';
      ++column_;
    }
    pendingBlank_ = false;
  }
  // Preformatted text: lines stay lines, tabs go to stops of 8, blanks keep their place.
  void PreCharacter(char32_t cp) {
    if (cp == '\n') {
      Break();
      return;
    }
    if (cp == '\r') return;
    StartContent();
    if (cp == '\t') {
      for (std::size_t n = 8 - column_ % 8; n > 0; --n) Character(kNoBreakSpace);
    } else {
      Character(IsHtmlSpace(cp) ? kNoBreakSpace : cp);
    }
  }
  void Character(char32_t cp) {
    if (utf8_) {
      if (cp < 0x20 || cp == 0x7F) {
        text_.append(common::Cp437Glyph(static_cast<unsigned char>(cp)));
      } else {
        common::AppendCodePoint(text_, cp);
      }
    } else {
      int byte = common::Cp437FromCodePoint(cp);
      if (byte == 0) byte = ' ';
      // The glyph whose byte is LF would turn into a break.
      if (byte < 0 || byte == DATA_LINE_BREAK) byte = '?';
      text_ += static_cast<char>(byte);
    }
    ++column_;
    lineHasText_ = true;
  }

  bool utf8_;
  std::string text_;
  std::vector<std::size_t> rules_;  // positions of the rules in text_
  bool lineHasText_ = false;
  bool pendingBreak_ = false;
  bool pendingBlank_ = false;
  std::size_t column_ = 0;  // characters on the current line (tab stops of preformatted text)
};

void AppendContent(const GumboNode* root, TextBuilder& builder, bool utf8, int depth);

// The row elements of a table: those of its heads, then of its bodies and bare rows, then
// of its feet, each group with its element (null for bare rows).
struct RowGroup {
  const GumboNode* element = nullptr;
  std::vector<const GumboNode*> rows;
};

struct TableParts {
  const GumboNode* caption = nullptr;
  std::vector<RowGroup> heads, bodies, feet;
};

TableParts Parts(const GumboNode* table) {
  TableParts parts;
  bool bare = false;
  const unsigned count = Children(table).length;
  for (unsigned i = 0; i < count; ++i) {
    const GumboNode* child = Child(table, i);
    const bool row = IsElement(child, GUMBO_TAG_TR);
    if (row) {
      if (!bare) parts.bodies.emplace_back();
      parts.bodies.back().rows.push_back(child);
    }
    bare = row;
    if (row) continue;
    if (IsElement(child, GUMBO_TAG_CAPTION)) {
      if (parts.caption == nullptr) parts.caption = child;
      continue;
    }
    std::vector<RowGroup>* groups = IsElement(child, GUMBO_TAG_THEAD)   ? &parts.heads
                                    : IsElement(child, GUMBO_TAG_TBODY) ? &parts.bodies
                                    : IsElement(child, GUMBO_TAG_TFOOT) ? &parts.feet
                                                                        : nullptr;
    if (groups == nullptr) continue;
    RowGroup& group = groups->emplace_back();
    group.element = child;
    const unsigned rows = Children(child).length;
    for (unsigned j = 0; j < rows; ++j) {
      if (IsElement(Child(child, j), GUMBO_TAG_TR)) group.rows.push_back(Child(child, j));
    }
  }
  return parts;
}

template <typename Visit>
void ForEachCell(const GumboNode* row, Visit visit) {
  const unsigned count = Children(row).length;
  for (unsigned i = 0; i < count; ++i) {
    const GumboNode* cell = Child(row, i);
    if (IsElement(cell, GUMBO_TAG_TD) || IsElement(cell, GUMBO_TAG_TH)) visit(cell);
  }
}

// A table inside a cell: a line per row, its cells joined by two blanks, each cell's own
// lines joined by blanks.
void AppendInnerTable(const GumboNode* table, TextBuilder& builder, bool utf8, int depth) {
  const TableParts parts = Parts(table);
  for (const std::vector<RowGroup>* groups : {&parts.heads, &parts.bodies, &parts.feet}) {
    for (const RowGroup& group : *groups) {
      for (const GumboNode* row : group.rows) {
        std::string line;
        bool first = true;
        ForEachCell(row, [&](const GumboNode* cell) {
          TextBuilder inner(utf8);
          AppendContent(cell, inner, utf8, depth + 1);
          const std::string text = inner.FinishFlat();
          if (!first) line += "  ";
          line += text;
          first = false;
        });
        if (line.find_first_not_of(' ') != std::string::npos) builder.Line(line);
      }
    }
  }
}

// What an element adds when it opens; true when its children are to be read.
bool Open(const GumboNode* node, TextBuilder& builder, bool utf8, int depth, int& preDepth) {
  if (IsHidden(node)) return false;
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
      node->type == GUMBO_NODE_CDATA) {
    builder.Text(node->v.text.text, preDepth > 0);
    return false;
  }
  if (node->type != GUMBO_NODE_ELEMENT) return false;
  if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) return true;
  const GumboTag tag = node->v.element.tag;
  switch (tag) {
    case GUMBO_TAG_BR:
      builder.Break();
      return false;
    case GUMBO_TAG_HR:
      builder.Rule();
      return false;
    case GUMBO_TAG_IMG:
      builder.Text(Attribute(node, "alt"), preDepth > 0);
      return false;
    case GUMBO_TAG_TABLE:
      if (depth >= kMaxInnerTableDepth) break;
      builder.BlockEdge();
      AppendInnerTable(node, builder, utf8, depth);
      builder.BlockEdge();
      return false;
    default:
      break;
  }
  if (IsBlock(tag)) builder.BlockEdge();
  if (tag == GUMBO_TAG_PRE) ++preDepth;
  return true;
}

void Close(const GumboNode* node, TextBuilder& builder, int& preDepth) {
  if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
    return;
  }
  const GumboTag tag = node->v.element.tag;
  if (tag == GUMBO_TAG_PRE) --preDepth;
  if (IsBlock(tag)) builder.BlockEdge();
}

// The content of `root` (a cell or caption) added to `builder`, walked without recursion.
void AppendContent(const GumboNode* root, TextBuilder& builder, bool utf8, int depth) {
  int preDepth = 0;
  std::vector<std::pair<const GumboNode*, unsigned>> stack{{root, 0}};
  while (!stack.empty()) {
    const GumboNode* node = stack.back().first;
    const unsigned next = stack.back().second;
    if (next >= Children(node).length) {
      if (stack.size() > 1) Close(node, builder, preDepth);
      stack.pop_back();
      continue;
    }
    ++stack.back().second;
    const GumboNode* child = Child(node, next);
    if (Open(child, builder, utf8, depth, preDepth)) stack.emplace_back(child, 0);
  }
}

// An alignment word of align= or text-align:, any letter case; ALIGN_DEFAULT for others.
AlignCode AlignmentWord(std::string_view word) {
  std::string lower;
  for (char c : word) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "left") return ALIGN_LEFT;
  if (lower == "center") return ALIGN_CENTER;
  if (lower == "right") return ALIGN_RIGHT;
  if (lower == "justify") return ALIGN_JUSTIFY;
  return ALIGN_DEFAULT;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && IsHtmlSpace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsHtmlSpace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// The last text-align declaration of a style attribute.
AlignCode StyleAlignment(std::string_view style) {
  AlignCode found = ALIGN_DEFAULT;
  while (!style.empty()) {
    const std::size_t end = std::min(style.find(';'), style.size());
    const std::string_view declaration = style.substr(0, end);
    style.remove_prefix(std::min(end + 1, style.size()));
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(TrimSpaces(declaration.substr(0, colon)));
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name != "text-align") continue;
    std::string_view value = TrimSpaces(declaration.substr(colon + 1));
    value = TrimSpaces(value.substr(0, std::min(value.find('!'), value.size())));
    const AlignCode code = AlignmentWord(value);
    if (code != ALIGN_DEFAULT) found = code;
  }
  return found;
}

AlignCode ElementAlignment(const GumboNode* node) {
  if (node == nullptr) return ALIGN_DEFAULT;
  const AlignCode styled = StyleAlignment(Attribute(node, "style"));
  if (styled != ALIGN_DEFAULT) return styled;
  return AlignmentWord(TrimSpaces(Attribute(node, "align")));
}

// A span attribute read by the rules for non-negative integers: leading white space, an
// optional "+", then digits, anything after them ignored; -1 when there are no digits or
// the value is negative.  Large values saturate at `limit`.
long long SpanValue(std::string_view text, long long limit) {
  std::size_t i = 0;
  while (i < text.size() && IsHtmlSpace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), limit);
  }
  if (negative && value != 0) return -1;
  return value;
}

[[noreturn]] void ColumnLimit(RunContext& ctx) {
  ctx.console.PrintLine("Sorry.  But program is currently limited to handle " +
                        std::to_string(MAX_COLUMNS) + " columns.");
  ctx.console.PrintLine("Contact Odran Quillby if this is a serious problem for you.");
  common::EndRun(EXIT_USAGE);
}

// Builds the grid of one table as the HTML table model does; false when no cell has text.
bool BuildTable(RunContext& ctx, const GumboNode* table, HtmlTable& out) {
  const bool utf8 = ctx.settings.utf8;
  const TableParts parts = Parts(table);
  std::vector<SpanCell> cells;
  std::vector<bool> rowHasCells;
  std::array<long long, kTracked + 1> freeFrom{};  // first row at which each slot is free
  long long y = 0;
  long long headRows = 0;
  for (const std::vector<RowGroup>* groups : {&parts.heads, &parts.bodies, &parts.feet}) {
    for (const RowGroup& group : *groups) {
      const long long groupEnd = y + static_cast<long long>(group.rows.size());
      const AlignCode groupAlign = ElementAlignment(group.element);
      for (const GumboNode* row : group.rows) {
        const AlignCode rowAlign = ElementAlignment(row);
        int x = 1;
        bool any = false;
        ForEachCell(row, [&](const GumboNode* element) {
          any = true;
          while (x <= kTracked && freeFrom[static_cast<std::size_t>(x)] > y) ++x;
          long long colSpan = SpanValue(Attribute(element, "colspan"), kMaxColSpan);
          if (colSpan < 1) colSpan = 1;
          long long rowSpan = SpanValue(Attribute(element, "rowspan"), kMaxRowSpan);
          if (rowSpan < 0) rowSpan = 1;
          if (rowSpan == 0 || y + rowSpan > groupEnd) rowSpan = groupEnd - y;
          TextBuilder builder(utf8);
          AppendContent(element, builder, utf8, 0);
          BuiltText built = builder.Finish();
          if (x > MAX_COLUMNS) {
            if (!built.text.empty()) ColumnLimit(ctx);
            return;
          }
          // A slot already taken by a cell from above ends the span (a table model error).
          for (int k = 1; k < colSpan && x + k <= kTracked; ++k) {
            if (freeFrom[static_cast<std::size_t>(x + k)] > y) {
              colSpan = k;
              break;
            }
          }
          for (long long k = x; k < x + colSpan && k <= kTracked; ++k) {
            freeFrom[static_cast<std::size_t>(k)] = y + rowSpan;
          }
          AlignCode align = ElementAlignment(element);
          if (align == ALIGN_DEFAULT) align = rowAlign;
          if (align == ALIGN_DEFAULT) align = groupAlign;
          cells.push_back(SpanCell{static_cast<int>(y), x, static_cast<int>(rowSpan),
                                   static_cast<int>(colSpan), align, std::move(built.text),
                                   built.dataText});
          x = static_cast<int>(std::min<long long>(x + colSpan, kTracked + 1));
        });
        rowHasCells.push_back(any);
        ++y;
        CheckEscape(ctx);
      }
      if (groups == &parts.heads) headRows = y;
    }
  }

  // Rows without cells go; spans over them shrink.
  std::vector<int> kept(rowHasCells.size() + 1, 0);  // kept rows before each row
  for (std::size_t r = 0; r < rowHasCells.size(); ++r) kept[r + 1] = kept[r] + rowHasCells[r];
  int columns = 0;
  for (SpanCell& cell : cells) {
    const std::size_t first = static_cast<std::size_t>(cell.row);
    cell.rowSpan = kept[first + static_cast<std::size_t>(cell.rowSpan)] - kept[first];
    cell.row = kept[first];
    if (!cell.text.empty()) columns = std::max(columns, cell.column);
  }
  if (columns == 0) return false;
  SpanGrid& grid = out.grid;
  grid.columns = columns;
  grid.rows = kept.back();
  grid.cells.clear();
  for (SpanCell& cell : cells) {
    if (cell.column > columns) continue;
    cell.colSpan = std::min(cell.colSpan, columns - cell.column + 1);
    grid.cells.push_back(std::move(cell));
  }
  const int heads = kept[static_cast<std::size_t>(headRows)];
  grid.headerRows = heads > 0 ? heads : 1;
  for (const SpanCell& cell : grid.cells) {
    if (cell.row >= grid.headerRows) break;
    grid.headerRows = std::max(grid.headerRows, cell.row + cell.rowSpan);
  }
  out.caption.clear();
  if (parts.caption != nullptr) {
    TextBuilder builder(utf8);
    AppendContent(parts.caption, builder, utf8, 0);
    out.caption = builder.FinishMarked();
  }
  return true;
}

}  // namespace

std::string RepairUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t size = WellFormedSize(bytes);
    if (size > 0) {
      out.append(bytes.substr(0, size));
      bytes.remove_prefix(size);
    } else {
      out.append(common::Cp437Glyph(static_cast<unsigned char>(bytes.front())));
      bytes.remove_prefix(1);
    }
  }
  return out;
}

void ReadHtmlTables(RunContext& ctx, std::string_view document,
                    const std::function<void(HtmlTable&)>& onTable) {
  std::string utf8 = RepairUtf8(document);
  if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
  const ParsedDocument parsed(utf8);
  if (parsed.output == nullptr) return;
  // Tables in document order, not looking into a table's own content.
  std::vector<std::pair<const GumboNode*, unsigned>> stack{{parsed.output->document, 0}};
  HtmlTable table;
  while (!stack.empty()) {
    const GumboNode* node = stack.back().first;
    const unsigned next = stack.back().second;
    if (next >= Children(node).length) {
      stack.pop_back();
      continue;
    }
    ++stack.back().second;
    const GumboNode* child = Child(node, next);
    if (child->type != GUMBO_NODE_ELEMENT || IsHidden(child)) continue;
    if (!IsElement(child, GUMBO_TAG_TABLE)) {
      stack.emplace_back(child, 0);
      continue;
    }
    if (BuildTable(ctx, child, table)) onTable(table);
    table = HtmlTable();
  }
}

void ScanHtml(RunContext& ctx, std::string_view document, common::CellStore& store) {
  bool found = false;
  ReadHtmlTables(ctx, document, [&](HtmlTable& table) {
    ctx.settings.caption = table.caption;
    RenderGrid(ctx, store, table.grid);
    // The empty line that follows a markup table whose "</TABLE>" ends its line.
    WritePassThroughLine(ctx, {});
    found = true;
  });
  if (!found)
    ctx.console.PrintLine("No table found in " + common::ShownInputName(ctx.settings.inputFile) +
                          ".");
}

std::string ReadWholeInput(common::InputFile& input) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(input.Size()));
  while (input.Read(bytes, std::size_t{1} << 20) > 0) {
  }
  return bytes;
}

}  // namespace formatter
