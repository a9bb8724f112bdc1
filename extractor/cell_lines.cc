#include "extractor/cell_lines.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "common/strings.h"
#include "extractor/clean_cell.h"

namespace extractor {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The lines of `cell` as a sequence of pieces handed to `emit` (a callable taking a
// std::string_view), in the order in which they are written.
template <typename Emit>
void EmitCellLines(std::string_view cell, const ExtractorSettings& settings, Emit&& emit) {
  if (cell.empty() || !settings.wrap) {
    emit(cell);
    emit(kLineEnd);
    return;
  }
  const std::size_t width =
      static_cast<std::size_t>(settings.wrapWidth < 1 ? 1 : settings.wrapWidth);
  const std::string_view continuation = settings.continuation;
  const std::size_t breakSize = LINE_BREAK_ESCAPE.size();
  // Offsets into `cell`: the text still to write starts at `from`; the next line break
  // escape at or after it is at `lineBreak`, found once per break, not once per line.
  std::size_t from = 0;
  std::size_t lineBreak = common::FindText(cell, LINE_BREAK_ESCAPE, 0);
  bool indent = false;
  while (from < cell.size()) {
    if (lineBreak != std::string_view::npos && lineBreak < from) {
      lineBreak = common::FindText(cell, LINE_BREAK_ESCAPE, from);
    }
    std::string_view rest = cell.substr(from);
    // 1-based position of the break in `rest`, 0 when there is none.
    std::size_t p = lineBreak == std::string_view::npos ? 0 : lineBreak - from + 1;
    if (indent) emit(CONTINUATION_INDENT);
    if (p == 0 && common::TextWidth(rest) <= width) {
      emit(rest);
      emit(kLineEnd);
      return;
    }
    if (p != 0 && p <= width) {
      std::size_t upToBreak = p - 1 + breakSize;
      if (rest.size() <= upToBreak) {
        emit(rest);
        emit(kLineEnd);
        return;
      }
      emit(rest.substr(0, upToBreak));
      emit(continuation);
      emit(kLineEnd);
      from += upToBreak;
      while (from < cell.size() && cell[from] == ' ') ++from;
    } else {
      std::string_view piece = rest.substr(0, width);
      std::size_t blank = common::RINSTR(piece, " ");
      if (blank == 0) {
        emit(piece);
        from += width;
      } else {
        emit(piece.substr(0, blank - 1));
        from += blank;
      }
      emit(continuation);
      emit(kLineEnd);
    }
    indent = true;
  }
}

}  // namespace

void WriteCell(std::string_view cell, const ExtractorSettings& settings, common::ByteSink& out) {
  EmitCellLines(cell, settings, [&out](std::string_view piece) { out.Write(piece); });
}

void AppendCellLines(std::string_view cell, const ExtractorSettings& settings, LineBatch& batch) {
  // Most cells here are wrapped at blanks and hold no line break escape: each line goes
  // into the batch whole, its last blank found from the end.
  if (!settings.wrap || cell.empty() ||
      common::FindText(cell, LINE_BREAK_ESCAPE, 0) != std::string_view::npos) {
    EmitCellLines(cell, settings, [&batch](std::string_view piece) { batch.Append(piece); });
    return;
  }
  const std::size_t width =
      static_cast<std::size_t>(settings.wrapWidth < 1 ? 1 : settings.wrapWidth);
  const std::string_view continuation = settings.continuation;
  const auto put = [](char* to, std::string_view bytes) {
    std::memcpy(to, bytes.data(), bytes.size());
    return to + bytes.size();
  };
  std::size_t indent = 0;  // the indent's size: none on the first line
  for (std::size_t from = 0; from < cell.size(); indent = CONTINUATION_INDENT.size()) {
    std::string_view line = cell.substr(from);
    const bool last = line.size() <= width;
    if (last) {
      from = cell.size();
    } else {
      // Cut at the last blank within the width, which is dropped, else at the width.
      const void* blank = ::memrchr(line.data(), ' ', width);
      line =
          line.substr(0, blank == nullptr ? width : static_cast<const char*>(blank) - line.data());
      from += line.size() + (blank != nullptr);
    }
    const std::string_view tail = continuation.substr(0, last ? 0 : continuation.size());
    const std::size_t size = indent + line.size() + tail.size() + kLineEnd.size();
    char* to = batch.Reserve(size);
    to = put(to, CONTINUATION_INDENT.substr(0, indent));
    to = put(to, line);
    to = put(to, tail);
    put(to, kLineEnd);
    batch.Commit(size);
  }
}

}  // namespace extractor
