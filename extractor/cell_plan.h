// Cleaning of a cell of up to 16 mask blocks in vector registers (AVX-512, where
// HasBlockCleaning), for the cells the two-block cleaning leaves: any number of code pairs
// (one text per code), tab pairs and line feeds, whose escapes are longer than the bytes
// they replace, and cells longer than two blocks.  The cleaning is first planned from the
// blocks' bits (what is written, as what), so that the caller knows the text's size and
// whether it holds a line break before choosing where to write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace extractor {

/// The longest cell that PlanCellCleaning takes.
inline constexpr std::size_t PLANNED_CELL_BYTES = 1024;

/// The cleaning of a cell, block by block: bit k of a block's words stands for its byte k.
struct CellPlan {
  static constexpr std::size_t kBlocks = PLANNED_CELL_BYTES / 64;
  std::size_t size = 0;        ///< bytes of the cleaned text
  bool lineBreak = false;      ///< the text holds the escape of a line feed
  std::size_t firstBlock = 0;  ///< the blocks written are [firstBlock, lastBlock)
  std::size_t lastBlock = 0;
  std::uint64_t written[kBlocks];  ///< bytes written as they are or converted
  std::uint64_t blanks[kBlocks];   ///< written as a blank (CR, the opener of a pair)
  std::uint64_t hyphens[kBlocks];  ///< written as "-" (A9, AA)
  std::uint64_t escapes[kBlocks];  ///< replaced by an escape text (line feeds, tab pairs)
  std::uint64_t tabs[kBlocks];     ///< of the escapes, those of tab pairs
};

/// Plans the cleaning of `raw` (at most PLANNED_CELL_BYTES bytes, followed by 64 readable
/// bytes) into `plan`: the text that CleanCell gives.  False, `plan` unspecified, for a
/// cell that the plain cleaning must take: codes other than lone bytes and pairs of one
/// text per code with no code byte inside a span, or more than 64 code bytes.  Only where
/// HasBlockCleaning.
bool PlanCellCleaning(std::string_view raw, CellPlan& plan);

/// Writes the text planned for `raw` to `to`, which has room for plan.size + 64 bytes (all
/// may be written).
void WritePlannedCell(std::string_view raw, const CellPlan& plan, char* to);

}  // namespace extractor
