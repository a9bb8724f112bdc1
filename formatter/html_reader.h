// The /HTML reader: parses a document with libgumbo as browsers do and turns every table
// that is not inside another one into a grid of cells, with captions and cell texts taken
// as a browser renders them, then writes each through the span renderer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/cell_store.h"
#include "common/files.h"
#include "formatter/span_rows.h"

namespace formatter {

struct RunContext;

/// One table of a document as read.
struct HtmlTable {
  std::string caption;  ///< the caption text (LINE_BREAK_MARK for breaks); empty without one
  SpanGrid grid;        ///< the cells; columns up to the last one in which a text starts
};

/// `bytes` as well-formed UTF-8: every byte that is not part of a well-formed sequence
/// becomes the UTF-8 of its CP437 character.
std::string RepairUtf8(std::string_view bytes);

/// Parses `document` and calls `onTable` for every table with text, in document order.
/// A text starting beyond MAX_COLUMNS prints the column-limit message and ends the run.
void ReadHtmlTables(RunContext& ctx, std::string_view document,
                    const std::function<void(HtmlTable&)>& onTable);

/// Writes the tables of `document` to ctx.output, through `store`; prints
/// "No table found in NAME." when there is none.
void ScanHtml(RunContext& ctx, std::string_view document, common::CellStore& store);

/// The whole remaining content of `input`.
std::string ReadWholeInput(common::InputFile& input);

}  // namespace formatter
