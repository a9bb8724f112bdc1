// Cell formatting: cuts the next line off a cell text for a width and aligns it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/text_width.h"
#include "formatter/settings.h"

namespace formatter {

/// Cuts the next line off `text` (which then views what remains) for `width`, at a forced
/// break, the last blank that fits or hard; expands a rule line with `rule`; recognises
/// numbers (aligned by `numericAlignment`) and aligns the line.  Never loops: a width
/// below 1 counts as 1.  Cost is proportional to the line, not to the whole text.  In UTF-8
/// mode widths are display columns and the line comes as the output writes it.
std::string NextCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                         std::string_view rule, common::TextMode mode = common::TextMode::BYTES);

/// NextCellLine writing the aligned line into `area` instead of returning it, so that a
/// table line is built in place: the bytes that fit are written (all of them when the area
/// holds `width` bytes, since no line is wider) and their count is returned; the rest of
/// the area is left as it was.
/// `marks` says how the text marks its breaks and rules.
std::size_t PlaceCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                          std::string_view rule, std::span<char> area,
                          TextMarks marks = MARKED_TEXT);

/// PlaceCellLine for a text for which HoldsMark is false: the same bytes, cut without
/// looking for marks line after line.
std::size_t PlacePlainCellLine(std::string_view& text, int width, int alignment,
                               int numericAlignment, std::span<char> area);

/// True when `text` holds a byte that `marks` reads as a mark (a break, or a rule's byte).
bool HoldsMark(std::string_view text, TextMarks marks);

/// PlaceCellLine in UTF-8 mode: appends the aligned line as the output writes it to `out`,
/// padded with blanks to `width` columns.  A cut always takes at least one cluster, so a
/// width below the widest cluster overflows rather than loops.
void AppendCellLine(std::string_view& text, int width, int alignment, int numericAlignment,
                    std::string_view rule, std::string& out, TextMarks marks = MARKED_TEXT);

/// True when the line reads as a number ("$-0123456789.," rules).
bool IsNumberText(std::string_view line);

/// The widest integer part and widest rest of a column's number cells (/ALIGNN=D).
struct DecimalBlock {
  std::size_t integerWidth = 0;  ///< widest part before the point
  std::size_t restWidth = 0;     ///< widest part from the point on
  /// The width of the block.
  std::size_t Width() const { return integerWidth + restWidth; }
};

/// The width of a number's part before its point: its first ".", else just after its last
/// digit, else its end.
std::size_t IntegerPartWidth(std::string_view number);

/// The cell text trimmed when it is one line that reads as a number; empty otherwise.
std::string_view NumberCell(std::string_view text, TextMarks marks);

/// Widens `block` to hold the number cell `number` (from NumberCell).
void WidenBlock(DecimalBlock& block, std::string_view number);

/// Writes the number cell `number` into `area` (text room `width` >= the block's width) so
/// that its point stands where the block's does, the block right-aligned; returns the
/// bytes written.
std::size_t PlaceDecimalNumber(std::string_view number, std::size_t width, DecimalBlock block,
                               std::span<char> area);

/// PlaceDecimalNumber in UTF-8 mode: appends the number placed in `width` columns to `out`,
/// padded with blanks.
void AppendDecimalNumber(std::string_view number, std::size_t width, DecimalBlock block,
                         std::string& out);

}  // namespace formatter
