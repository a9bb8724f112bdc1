#include "extractor/leading_codes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "extractor/byte_masks.h"
#include "extractor/cell_markers.h"

namespace extractor {

bool IsCodeLead(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= FIRST_CODE_LEAD && value <= LAST_CODE_LEAD && byte != CELL_END_BYTE;
}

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
      if (size != 0 && start + size > at) return start;
      leads &= ~(std::uint64_t{1} << bit);
    }
    end = begin;
  }
  return std::string_view::npos;
}

}  // namespace extractor
