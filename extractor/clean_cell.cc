#include "extractor/clean_cell.h"

#include "common/strings.h"
#include "extractor/code_pairs.h"

namespace extractor {

std::string CleanCell(std::string_view raw) {
  std::string cell(raw.substr(0, raw.find(CELL_CUT_BYTE)));
  ReplaceCodePairs(cell);
  // Each step is one pass over the cell; the order matters, since a removal can join
  // bytes into a code that an earlier step would have removed.
  common::REPLACST(cell, "\n", LINE_BREAK_ESCAPE);
  common::REPLACST(cell, "\r", " ");
  common::REPLACST(cell, "\xA9", "-");
  common::REPLACST(cell, REMOVED_CODE, "");
  common::REPLACST(cell, "\x83", "");
  common::REPLACST(cell, "\x90", "");
  common::REPLACST(cell, "\xAA", "-");
  std::string_view trimmed = common::TrimBlanks(cell);
  return std::string(trimmed);
}

}  // namespace extractor
