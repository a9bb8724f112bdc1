// The column-count form's lines: a cell per line, continued over lines that end with the
// continuation string; and the lines of a large file scanned on worker threads, the file
// cut where no cell is continued, the cells stored in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/cell_store.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/text_width.h"
#include "formatter/decode.h"
#include "formatter/settings.h"

namespace formatter {

struct RunContext;

/// Room of the text buffers kept from one cell to the next.
inline constexpr std::size_t kKeptTextRoom = 1 << 20;

/// The text of the column-count cell being collected, and buffers reused from cell to cell.
struct CountCell {
  std::string pending;    ///< the lines joined so far, each followed by a blank
  std::string decoded;    ///< the text decoded
  std::string redecoded;  ///< the text decoded a second time
};

/// Empties a text buffer; the room of a very long cell is given back.
inline void ClearCellText(std::string& text) {
  common::ClearKeepingRoom(text, kKeptTextRoom);
}

/// Comment and option lines, dropped in every mode: ";", ":", "/*" or "/=" in front.
inline bool IsCommentLine(std::string_view line) {
  if (line.empty()) return false;
  if (line[0] == ';' || line[0] == ':') return true;
  return line[0] == '/' && line.size() >= 2 && (line[1] == '*' || line[1] == '=');
}

/// True when `text` begins with `upper` once upper-cased; `upper` is in capitals already.
inline bool StartsWithUpper(std::string_view text, std::string_view upper, common::TextMode mode) {
  if (text.size() < upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (common::UpperChar(text[i], mode) != upper[i]) return false;
  }
  return true;
}

/// True for a line that turns the rest of the input to markup.
inline bool SwitchesToMarkup(std::string_view line, common::TextMode mode) {
  // Only "<" upper-cases to "<": most lines are settled by their first byte.
  if (line.empty() || line[0] != '<') return false;
  return StartsWithUpper(line, "<TABLE>", mode) || StartsWithUpper(line, "<TITLE>", mode);
}

/// True when the line (without its leading blanks, `body`) is continued on the next one.
inline bool ContinuesCell(std::string_view body, std::string_view continuation) {
  if (continuation.empty() || body.size() < continuation.size()) return false;
  // Compared byte by byte: the suffixes are short, a library compare call costs more.
  const std::size_t start = body.size() - continuation.size();
  for (std::size_t i = 0; i < continuation.size(); ++i) {
    if (body[start + i] != continuation[i]) return false;
  }
  return true;
}

/// True when a decoded text holds a code that a second decoding would change.
inline bool HoldsCode(std::string_view text) {
  return text.find('&') != std::string_view::npos || text.find('\\') != std::string_view::npos;
}

/// Completes the pending cell: its text is decoded, its CR LF pairs become forced breaks,
/// and it is decoded once more; `emit(head, tail)` gets the cell's text.
template <class Emit>
void CompleteCountCell(CountCell& cell, common::TextMode mode, Emit&& emit) {
  if (DecodesUnchanged(cell.pending, mode)) {
    // Lines are cut at LF, so the text holds no CR LF to turn into a break, and it holds
    // no code for a second decoding.
    emit(std::string_view(cell.pending), std::string_view());
    ClearCellText(cell.pending);
    return;
  }
  DecodeText(cell.pending, cell.decoded, mode);
  common::REPLACST(cell.decoded, "\r\n", std::string_view(&LINE_BREAK_MARK, 1));
  ClearCellText(cell.pending);
  // Without a code the second decoding gives the text back unchanged: the first one has
  // emptied null words and turned every "<BR>" into a break, and a text that holds a
  // break mark is no null word.
  std::string_view text = cell.decoded;
  if (HoldsCode(cell.decoded)) {
    DecodeText(cell.decoded, cell.redecoded, mode);
    text = cell.redecoded;
  }
  emit(text, std::string_view());
  ClearCellText(cell.decoded);
  ClearCellText(cell.redecoded);
}

/// Takes one line (no comment line) of the column-count form: `emit(head, tail)` gets the
/// text of the cell it completes, as `head` followed by `tail`; a continued line only adds
/// to the pending text.  Inlined: it runs once a line in the scan's loops.
template <class Emit>
[[gnu::always_inline]] inline void CountLine(CountCell& cell, std::string_view line,
                                             std::string_view continuation, common::TextMode mode,
                                             Emit&& emit) {
  // The line is taken without its leading blanks and with one blank appended; a line
  // continued ends with the continuation string just before that blank.
  const std::string_view body = common::TrimLeading(line);
  if (!cell.pending.empty() && cell.pending.back() != ' ') cell.pending.push_back(' ');
  if (ContinuesCell(body, continuation)) {
    cell.pending.append(body.substr(0, body.size() - continuation.size()));
    return;
  }
  if (cell.pending.empty() && DecodesUnchanged(body, mode)) {
    // A cell on one line is stored from the line as it stands: with the blank after it,
    // it still holds no code and is no null word (none holds a blank).
    emit(body, std::string_view(" "));
    return;
  }
  cell.pending.append(body);
  cell.pending.push_back(' ');
  CompleteCountCell(cell, mode, emit);
}

/// Where the line scan goes on after the lines scanned on workers.
struct LineScanStart {
  std::uint64_t offset = 0;  ///< the input's byte offset of the next line to scan
  int column = 0;            ///< the column of the last cell stored (0: none)
};

/// True when the run's column-count lines may be scanned on workers: a column count the
/// program handles.
bool CountLinesFitWorkers(const RunContext& ctx);

/// Scans the column-count lines of a large regular file on worker threads into `store`,
/// from `from` (the input's start, or a line before which no cell is pending, with the
/// column of the last cell stored) up to the end or to the first piece that must be scanned
/// in order (markup, very long lines); returns where the scan goes on.  Scans nothing
/// (returns `from`) when the run does not qualify: markup, less than a large file's size
/// left, no CPU to spare.
LineScanStart ScanCountLinesOnWorkers(RunContext& ctx, const common::InputFile& input,
                                      common::CellStore& store, const LineScanStart& from = {});

}  // namespace formatter
