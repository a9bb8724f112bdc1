// Bit masks of the bytes that the document scan looks for, made 64 bytes at a time (with
// vector instructions where the compiler offers SSE2, and AVX2 where the processor has it), so that
// the scan visits only those bytes: the likely ends of start markers, the end bytes, the bytes the
// cleaning may change, and backslashes; the bytes that may open a leading code, for the segment
// cuts; and a short cell's bytes by what its cleaning does to them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace extractor {

/// Bytes per mask block: one bit each.
inline constexpr std::size_t MASK_BLOCK_BYTES = 64;
/// The "marked" bytes are 00 to MARKED_BELOW - 1 and 80 to FF: every byte the cleaning
/// changes is one.
inline constexpr unsigned MARKED_BELOW = 0x0E;

/// The bytes of a block by kind, as MaskBlock finds them: bit k stands for the block's byte k.
struct ByteKinds {
  std::uint64_t endBytes = 0;     ///< CELL_END_BYTE
  std::uint64_t zeros = 0;        ///< 00
  std::uint64_t marked = 0;       ///< marked bytes
  std::uint64_t backslashes = 0;  ///< "\", which begins every escape text
};

/// The masks of a block that the scan uses: bit k stands for the block's byte k.
struct BlockMasks {
  /// An end byte after the zeros of a CELL_START_MARKER: the last byte of a marker, or
  /// (rarely) of bytes that differ from one only where the marker holds no zero.
  std::uint64_t markerEnds = 0;
  std::uint64_t endBytes = 0;     ///< CELL_END_BYTE
  std::uint64_t marked = 0;       ///< marked bytes
  std::uint64_t backslashes = 0;  ///< "\"
};

/// The kinds of the MASK_BLOCK_BYTES bytes at `block`.
ByteKinds MaskBlock(const char* block);

/// MaskBlock in plain integer arithmetic: used where no vector instructions are known.
ByteKinds MaskBlockPortable(const char* block);

/// MaskBlock with 32-byte vector instructions (AVX2) when the processor has them, else
/// MaskBlock: what MaskBytes uses.
ByteKinds MaskBlockWide(const char* block);

/// The bytes of a block by what the cleaning does to them: bit k stands for the block's
/// byte k.  Every one of them is a marked byte.
struct CleaningKinds {
  std::uint64_t lineFeeds = 0;  ///< 0A, converted to its escape texts
  std::uint64_t converted = 0;  ///< 0A, 0D, 83, 90, A9, AA and DE (which may begin a removed code)
  std::uint64_t codes = 0;      ///< the paired codes C1 to C6
  std::uint64_t cuts = 0;       ///< D4, which ends a cell's text
};

/// The cleaning kinds of the MASK_BLOCK_BYTES bytes at `block`, with 32-byte vector
/// instructions (AVX2) when the processor has them, so that a cell's bytes are sorted
/// without a branch per byte.
CleaningKinds CleaningBlock(const char* block);

/// CleaningBlock one byte after the other: used where no vector instructions are known.
CleaningKinds CleaningBlockPortable(const char* block);

/// The bytes of the MASK_BLOCK_BYTES bytes at `block` that open a leading code (see
/// leading_codes.h): bit k stands for the block's byte k.
std::uint64_t CodeLeadBits(const char* block);

/// CodeLeadBits in plain integer arithmetic.
std::uint64_t CodeLeadBitsPortable(const char* block);

/// Masks `bytes` block by block into masks[0...], which must hold a block more than the
/// bytes fill.  The bits past the end of the bytes are clear, and so is that last block, so
/// that BitsAt can read 64 bits from any offset in the bytes.  A marker is seen only when all
/// of it lies in `bytes`.
void MaskBytes(std::string_view bytes, std::span<BlockMasks> masks);

/// The low `count` bits set, for 1 <= count <= 64.
inline std::uint64_t LowBits(std::size_t count) {
  return ~std::uint64_t{0} >> (64 - count);
}

/// The bits `field` of the 64 bytes from offset `from` on, bit j for the byte at from + j;
/// `from` must not lie in the last block.
template <std::uint64_t BlockMasks::*field>
std::uint64_t BitsAt(std::span<const BlockMasks> masks, std::size_t from) {
  const std::size_t k = from / MASK_BLOCK_BYTES;
  const unsigned shift = static_cast<unsigned>(from % MASK_BLOCK_BYTES);
  return (masks[k].*field >> shift) | ((masks[k + 1].*field << 1) << (63 - shift));
}

/// The offset of the first byte at or after `from` whose bit `field` is set in masks made by
/// MaskBytes; npos when there is none.
template <std::uint64_t BlockMasks::*field>
std::size_t NextMasked(std::span<const BlockMasks> masks, std::size_t from) {
  // The last block is clear.
  if (from / MASK_BLOCK_BYTES + 1 >= masks.size()) return std::string_view::npos;
  // Most searches end within the next 64 bytes.
  if (const std::uint64_t near = BitsAt<field>(masks, from)) {
    return from + static_cast<std::size_t>(std::countr_zero(near));
  }
  for (std::size_t k = from / MASK_BLOCK_BYTES + 1; k + 1 < masks.size(); ++k) {
    std::uint64_t bits = masks[k].*field;
    if (k * MASK_BLOCK_BYTES < from + MASK_BLOCK_BYTES) {
      bits &= ~std::uint64_t{0} << (from + MASK_BLOCK_BYTES - k * MASK_BLOCK_BYTES);
    }
    if (bits != 0) return k * MASK_BLOCK_BYTES + static_cast<std::size_t>(std::countr_zero(bits));
  }
  return std::string_view::npos;
}

/// The masks of the bytes at offsets [from, to) (from < to, both within the bytes that
/// MaskBytes masked), each field the union of theirs: a field is 0 when none of the bytes
/// has its bit.
inline BlockMasks MasksOfRange(std::span<const BlockMasks> masks, std::size_t from,
                               std::size_t to) {
  if (to - from <= MASK_BLOCK_BYTES) {
    const std::uint64_t keep = LowBits(to - from);
    return {BitsAt<&BlockMasks::markerEnds>(masks, from) & keep,
            BitsAt<&BlockMasks::endBytes>(masks, from) & keep,
            BitsAt<&BlockMasks::marked>(masks, from) & keep,
            BitsAt<&BlockMasks::backslashes>(masks, from) & keep};
  }
  std::size_t k = from / MASK_BLOCK_BYTES;
  const std::size_t last = (to - 1) / MASK_BLOCK_BYTES;
  BlockMasks all;
  std::uint64_t keep = ~std::uint64_t{0} << (from % MASK_BLOCK_BYTES);
  for (;; keep = ~std::uint64_t{0}) {
    if (k == last) keep &= LowBits(to - last * MASK_BLOCK_BYTES);
    all.markerEnds |= masks[k].markerEnds & keep;
    all.endBytes |= masks[k].endBytes & keep;
    all.marked |= masks[k].marked & keep;
    all.backslashes |= masks[k].backslashes & keep;
    if (k++ == last) return all;
  }
}

}  // namespace extractor
