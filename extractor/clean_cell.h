// Cleaning of one raw cell: the word processor's control bytes are cut, replaced by escape
// texts or blanks, or removed, in a fixed order, and the blanks around the text trimmed.
// A first look at the bytes (the survey) tells which of the steps have anything to do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extractor/code_pairs.h"

namespace extractor {

/// Ends a cell's text: the byte and everything after it are dropped.
inline constexpr char CELL_CUT_BYTE = '\xD4';
/// What a line feed in a cell becomes: the escape texts of CR and LF.
inline constexpr std::string_view LINE_BREAK_ESCAPE = "\\013\\010";
/// A formatting code removed from every cell.
inline constexpr std::string_view REMOVED_CODE{"\xDE\x36\x04\x00\x04\x00\x36\xDE", 8};

/// The most bytes with something to do whose offsets a survey keeps.
inline constexpr std::size_t SURVEYED_BYTES = 16;

/// What a look at a cell's bytes found: where it is cut, what its bytes before the cut need
/// done, and where those bytes are (paired codes and converted bytes alike).
struct CellSurvey {
  std::size_t cut = std::string_view::npos;  ///< offset of the first CELL_CUT_BYTE, if any
  unsigned roles = 0;                        ///< what the bytes before the cut need done
  std::size_t specials = 0;                  ///< bytes before the cut with something to do
  /// Offsets of the first of them, ascending; only those below `specials` are set (the
  /// last place takes what is noted past them).
  std::array<std::size_t, SURVEYED_BYTES + 1> at;
};

/// Buffers kept from cell to cell, so that cleaning allocates only while they grow.
struct CleanBuffers {
  std::string pairs;  ///< the cut cell while its code pairs are replaced
  std::string text;   ///< the cleaned cell before its blanks are trimmed (and room after it)
  std::string copy;   ///< a copy of a raw cell given without padding
};

/// `text` without the blanks it begins and ends with (as common::TrimBlanks), with no
/// branch on the one blank that most trimmed cells begin or end with.
inline std::string_view TrimCellBlanks(std::string_view text) {
  if (text.empty()) return text;
  std::size_t from = text.front() == ' ';
  std::size_t to = text.size() - (text.back() == ' ' && text.size() > from);
  while (from < to && text[from] == ' ') ++from;
  while (to > from && text[to - 1] == ' ') --to;
  return text.substr(from, to - from);
}

/// Looks at the bytes of `cell` into `survey`.
void SurveyCell(std::string_view cell, CellSurvey& survey);

/// Begins a survey made piece by piece with SurveyMarked.
void StartSurvey(CellSurvey& survey);

/// Notes marked bytes (see byte_masks.h) in the survey: bit k of `marked` stands for bytes[k],
/// the byte at offset `offset + k` of the cell; every marked byte must be noted, in order.
/// False once a cut byte is noted: the bytes after it need no look.
bool SurveyMarked(const char* bytes, std::uint64_t marked, std::size_t offset, CellSurvey& survey);

/// True when the cleaning writes a line break escape into the cell (for a line feed), so
/// that its text can hold one although its bytes hold no backslash.
bool MakesLineBreak(const CellSurvey& survey);

/// The text of a raw cell: cut before its first D4; the C1-C6 spans replaced
/// (ReplaceCodePairs); LF as "\013\010", CR as a blank, A9 as "-"; the 8-byte code
/// REMOVED_CODE, then the bytes 83 and 90 removed; AA as "-"; blanks trimmed.
std::string CleanCell(std::string_view raw);

/// CleanCell without a copy: the text is a part of `raw` when no byte needed changing, else
/// held in `buffers`; valid while both are unchanged.
std::string_view CleanCellInto(std::string_view raw, CleanBuffers& buffers);

/// Readable bytes that CleanSurveyedCell needs after its raw cell, and leaves after a text
/// in its buffers.
inline constexpr std::size_t CLEAN_TEXT_PADDING = 64;

/// CleanCellInto for a cell that SurveyCell has looked at, which must be followed by
/// CLEAN_TEXT_PADDING readable bytes (it is copied in blocks); so is the text.
std::string_view CleanSurveyedCell(std::string_view raw, const CellSurvey& survey,
                                   CleanBuffers& buffers);

/// The longest cell that CleanShortCell takes: two mask blocks (byte_masks.h).
inline constexpr std::size_t SHORT_CELL_BYTES = 128;

/// CleanSurveyedCell without a survey, for a raw cell of at most SHORT_CELL_BYTES bytes
/// followed by CLEAN_TEXT_PADDING readable bytes, from the bits of its marked bytes (bit k
/// of `marked` for raw[k], of `markedAfter` for raw[64 + k]; those past it are ignored).
/// False, with nothing set, for a cell whose codes are other than a lone byte or pairs of
/// one text each: the survey's cleaning takes those.  Else sets the text (valid as
/// CleanSurveyedCell's) and `lineBreak` as MakesLineBreak would.
bool CleanShortCell(std::string_view raw, std::uint64_t marked, std::uint64_t markedAfter,
                    CleanBuffers& buffers, std::string_view& text, bool& lineBreak);

/// The byte conversions of the cleaning, in one pass: LF as "\013\010", CR as a blank, A9
/// and AA as "-", REMOVED_CODE and the bytes 83 and 90 removed; the same result as those
/// steps one after the other.  `in` must not be a part of `out`.
void ConvertCodeBytes(std::string_view in, std::string& out);

}  // namespace extractor
