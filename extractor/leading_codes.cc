#include "extractor/leading_codes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "extractor/byte_masks.h"
#include "extractor/cell_markers.h"

namespace extractor {

std::size_t LeadingCodeSize(std::string_view rest) {
  if (rest.empty()) return 1;
  if (!IsCodeLead(rest[0])) return 0;
  constexpr std::size_t kHead = 4;  // B SS L1 L2
  if (rest.size() < kHead) return kHead;
  const std::size_t length =
      static_cast<unsigned char>(rest[2]) + 256 * std::size_t{static_cast<unsigned char>(rest[3])};
  if (length < kHead) return 0;  // too short to hold its closing four bytes
  const std::size_t size = kHead + length;
  if (rest.size() < size) return size;
  const std::string_view tail = rest.substr(length, kHead);
  return tail[0] == rest[2] && tail[1] == rest[3] && tail[2] == rest[1] && tail[3] == rest[0] ? size
                                                                                              : 0;
}

namespace {

// Codes looked back over before a code is taken to follow a marker.
constexpr int kChainSteps = 64;

// True when the scan may skip a code at `start`: the bytes before it end a start marker, or
// a complete code that it may skip itself.  Bytes before those given count as none.
bool MayFollowMarker(std::string_view bytes, std::size_t start) {
  for (int step = 0; step < kChainSteps; ++step) {
    if (start >= CELL_START_MARKER.size() &&
        IsStartMarker(bytes.substr(start - CELL_START_MARKER.size()), true)) {
      return true;
    }
    // A code ending right before: its closing four bytes name its length.
    if (start < MIN_LEADING_CODE_SIZE || !IsCodeLead(bytes[start - 1])) return false;
    const std::size_t length = static_cast<unsigned char>(bytes[start - 4]) +
                               256 * std::size_t{static_cast<unsigned char>(bytes[start - 3])};
    if (length + 4 > start) return false;
    const std::size_t code = start - 4 - length;
    if (LeadingCodeSize(bytes.substr(code)) != 4 + length) return false;
    start = code;
  }
  return true;  // a long chain: it may follow one
}

}  // namespace

std::size_t FindCodeHolding(std::string_view bytes, std::size_t at) {
  const std::size_t low = at >= MAX_LEADING_CODE_SIZE ? at - MAX_LEADING_CODE_SIZE + 1 : 0;
  for (std::size_t end = at; end > low;) {
    const std::size_t begin = end - std::min(end - low, MASK_BLOCK_BYTES);
    std::uint64_t leads;
    if (end - begin == MASK_BLOCK_BYTES) {
      leads = CodeLeadBits(bytes.data() + begin);
    } else {
      char block[MASK_BLOCK_BYTES] = {};  // zeros: no lead
      std::memcpy(block, bytes.data() + begin, end - begin);
      leads = CodeLeadBits(block);
    }
    // The nearest first.
    while (leads != 0) {
      const unsigned bit = 63 - static_cast<unsigned>(std::countl_zero(leads));
      const std::size_t start = begin + bit;
      const std::size_t size = LeadingCodeSize(bytes.substr(start));
      if (size != 0 && start + size > at && MayFollowMarker(bytes, start)) return start;
      leads &= ~(std::uint64_t{1} << bit);
    }
    end = begin;
  }
  return std::string_view::npos;
}

}  // namespace extractor
