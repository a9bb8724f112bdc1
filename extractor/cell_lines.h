// Writing one cleaned cell as output lines: whole, or wrapped with the continuation string.
#pragma once

#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "extractor/extractor_options.h"
#include "extractor/line_batch.h"

namespace extractor {

/// Indent of every line of a wrapped cell but its first.
inline constexpr std::string_view CONTINUATION_INDENT = "  ";

/// Writes `cell` to `out` in lines ended by CR LF: an empty line for an empty cell; with
/// wrapping off the whole cell on one line; with it on, pieces of at most
/// settings.wrapWidth bytes cut at the last blank (else at the width) or right after a
/// "\013\010" that begins within the width, every line but the last ended by the
/// continuation string and every line but the first indented by two blanks.
void WriteCell(std::string_view cell, const ExtractorSettings& settings, common::ByteSink& out);

/// WriteCell into a batch of lines, piece by piece: no text between.
void AppendCellLines(std::string_view cell, const ExtractorSettings& settings, LineBatch& batch);

}  // namespace extractor
