#include "extractor/clean_cell.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "extractor/byte_masks.h"

namespace extractor {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// What the cleaning does to a byte, as bits: the paired codes have one each (as in the sets
// of ReplaceCodePairs), then a byte conversion, a line feed's conversion, the cut.
constexpr unsigned kConverted = ALL_PAIR_CODES + 1;
constexpr unsigned kLineFeed = kConverted << 1;
constexpr unsigned kCut = kLineFeed << 1;
constexpr unsigned kSpecial = ALL_PAIR_CODES | kConverted;

constexpr std::array<std::uint16_t, 256> kByteRole = [] {
  std::array<std::uint16_t, 256> roles{};
  for (unsigned code = FIRST_PAIR_CODE; code <= LAST_PAIR_CODE; ++code) {
    roles[code] = static_cast<std::uint16_t>(1u << (code - FIRST_PAIR_CODE));
  }
  for (unsigned byte : {0x0Du, 0xA9u, 0xAAu, 0x83u, 0x90u}) roles[byte] = kConverted;
  roles[0x0A] = kConverted | kLineFeed;
  roles[static_cast<unsigned char>(REMOVED_CODE[0])] = kConverted;
  roles[static_cast<unsigned char>(CELL_CUT_BYTE)] = kCut;
  return roles;
}();

unsigned Role(char c) {
  return kByteRole[static_cast<unsigned char>(c)];
}

// Every byte with a role is marked, so that the masks find them all.
constexpr bool MarksCover() {
  for (unsigned byte = MARKED_BELOW; byte < 0x80; ++byte) {
    if (kByteRole[byte] != 0) return false;
  }
  return true;
}
static_assert(MarksCover());

// The most bytes that the cleaning writes for one byte of a cell (a line feed's escape).
constexpr std::size_t kGrowth = LINE_BREAK_ESCAPE.size();

// What the byte conversions write for a byte: the first `size` of `bytes`.  DE stands for
// itself here: REMOVED_CODE is looked for apart.
struct Conversion {
  char bytes[kGrowth];
  std::uint8_t size;
};

constexpr std::array<Conversion, 256> kConversions = [] {
  std::array<Conversion, 256> conversions{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    conversions[byte].bytes[0] = static_cast<char>(byte);
    conversions[byte].size = 1;
  }
  for (std::size_t i = 0; i < kGrowth; ++i) conversions[0x0A].bytes[i] = LINE_BREAK_ESCAPE[i];
  conversions[0x0A].size = kGrowth;
  conversions[0x0D].bytes[0] = ' ';
  conversions[0xA9].bytes[0] = '-';
  conversions[0xAA].bytes[0] = '-';
  conversions[0x83].size = 0;
  conversions[0x90].size = 0;
  return conversions;
}();

// Writes the byte conversions of `in` at `to` (which has room for kGrowth bytes per byte of
// `in`) and returns how many bytes it wrote.  Every step but the 8-byte code's changes
// single bytes into bytes that no other step touches, so those are done together, one byte
// after the other through a table.  The 8-byte code must be taken before 83 and 90 are
// removed (a removal could join its bytes), and LF, CR and A9 neither are bytes of it nor
// become any.  Its occurrences start at DE, and one taken is skipped whole, so they are
// taken left to right without overlap, as one replacement does.
std::size_t WriteConverted(std::string_view in, char* to) {
  std::size_t size = 0;
  for (std::size_t p = 0; p < in.size(); ++p) {
    if (in[p] == REMOVED_CODE[0] && in.substr(p, REMOVED_CODE.size()) == REMOVED_CODE) {
      p += REMOVED_CODE.size() - 1;
      continue;
    }
    const Conversion& conversion = kConversions[static_cast<unsigned char>(in[p])];
    std::memcpy(to + size, conversion.bytes, kGrowth);
    size += conversion.size;
  }
  return size;
}

// Where a pair code's count goes: FIRST_PAIR_CODE + k to k, every other byte to kOtherSlot.
constexpr unsigned kOtherSlot = LAST_PAIR_CODE - FIRST_PAIR_CODE + 1;
constexpr std::array<unsigned char, 256> kPairSlot = [] {
  std::array<unsigned char, 256> slots{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const bool pair = byte >= FIRST_PAIR_CODE && byte <= LAST_PAIR_CODE;
    slots[byte] = static_cast<unsigned char>(pair ? byte - FIRST_PAIR_CODE : kOtherSlot);
  }
  return slots;
}();

unsigned PairSlot(char c) {
  return kPairSlot[static_cast<unsigned char>(c)];
}

// Copies `size` bytes in blocks of 16: up to 15 bytes more are read after `from` and written
// after `to`.
constexpr std::size_t kCopyBlock = 16;
static_assert(CLEAN_TEXT_PADDING >= kCopyBlock);
void CopyBlocks(char* to, const char* from, std::size_t size) {
  for (std::size_t i = 0; i < size; i += kCopyBlock) std::memcpy(to + i, from + i, kCopyBlock);
}

// What a pair of each code becomes, by slot, as a conversion: written as one block.
constexpr std::array<Conversion, kOtherSlot> kPairReplacements = [] {
  std::array<Conversion, kOtherSlot> replacements{};
  for (unsigned slot = 0; slot < kOtherSlot; ++slot) {
    const std::string_view replacement = PairReplacement(FIRST_PAIR_CODE + slot);
    for (std::size_t i = 0; i < replacement.size(); ++i)
      replacements[slot].bytes[i] = replacement[i];
    replacements[slot].size = static_cast<std::uint8_t>(replacement.size());
  }
  return replacements;
}();

// What an event of CleanShortCell writes for a byte: a pair code's replacement, else the
// byte's conversion.
constexpr std::array<Conversion, 256> kEventWrites = [] {
  std::array<Conversion, 256> writes = kConversions;
  for (unsigned slot = 0; slot < kOtherSlot; ++slot) {
    writes[FIRST_PAIR_CODE + slot] = kPairReplacements[slot];
  }
  return writes;
}();

// Copies `size` bytes from `from` to `to`: first a fixed block of kShortCopy bytes, all
// that most gaps in a cell hold (no loop whose count varies from gap to gap), then the
// rest in blocks.  Up to kShortCopy bytes more are read and written.
constexpr std::size_t kShortCopy = MASK_BLOCK_BYTES;
static_assert(SHORT_CELL_BYTES == 2 * MASK_BLOCK_BYTES);
static_assert(kShortCopy <= CLEAN_TEXT_PADDING && kShortCopy % kCopyBlock == 0);
void CopyGap(char* to, const char* from, std::size_t size) {
  for (std::size_t i = 0; i < kShortCopy; i += kCopyBlock) {
    std::memcpy(to + i, from + i, kCopyBlock);
  }
  if (size > kShortCopy) CopyBlocks(to + kShortCopy, from + kShortCopy, size - kShortCopy);
}

// The place of the lowest bit set in `bits`, the width of Bits when none.
template <typename Bits>
std::size_t LowestBit(Bits bits) {
  if constexpr (sizeof(Bits) == sizeof(std::uint64_t)) {
    return static_cast<std::size_t>(std::countr_zero(bits));
  } else {
    const auto low = static_cast<std::uint64_t>(bits);
    if (low != 0) return static_cast<std::size_t>(std::countr_zero(low));
    return 64 + static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(bits >> 64)));
  }
}

// The cleaning of a cell whose special bytes the survey holds, in one pass from one of them
// to the next, when its paired codes are at most pairs that enclose no other code byte,
// each code having a lone byte or pairs of one text (as bold on and off around words): the
// rounds would then just replace each pair's span.  A span of a code holds no other byte of
// it, so its occurrences run from one code byte to the next; once the first pair's is
// taken, the next code byte begins the next pair, whose span is the same text, and so on
// to the last: one round takes them all.  The byte conversions follow the spans'
// replacement: none of their bytes is a code byte or becomes one, and REMOVED_CODE can
// neither hold a replacement (a blank or "\009") nor reach into a span without holding its
// code byte.  Writes the text to out[0...] and returns its size; npos (`out` unspecified)
// for other cells.  `cell` must be followed by kCopyBlock readable bytes.
std::size_t CleanBySurvey(std::string_view cell, const CellSurvey& survey, std::string& out) {
  const std::size_t specials = survey.specials;
  if (specials > SURVEYED_BYTES) return kNone;
  // The count of each code byte, a byte per slot (no more than SURVEYED_BYTES each), kept
  // in a register: only those of the codes.
  std::uint64_t counts = 0;
  const auto count = [&counts](unsigned slot) {
    return static_cast<unsigned>(counts >> (8 * slot)) & 0xFF;
  };
  static_assert(SURVEYED_BYTES < 0x100 && kOtherSlot < 8);
  std::size_t pairs[SURVEYED_BYTES];  // indexes of the code bytes among the specials
  std::size_t pairCount = 0;
  // closes[k]: for the first byte of a pair, the index of its second.
  std::size_t closes[SURVEYED_BYTES];
  // The span of each code's first pair, by slot.
  std::string_view firstSpans[kOtherSlot];
  // Most cleaned cells hold no code byte: only their conversions are done.
  const bool withCodes = (survey.roles & ALL_PAIR_CODES) != 0;
  for (std::size_t k = 0; withCodes && k < specials; ++k) {
    const unsigned slot = PairSlot(cell[survey.at[k]]);
    counts += std::uint64_t{1} << (8 * slot);
    pairs[pairCount] = k;
    pairCount += slot != kOtherSlot;
  }
  for (std::size_t i = 0; i < pairCount;) {
    const std::size_t k = pairs[i];
    const char c = cell[survey.at[k]];
    const unsigned slot = PairSlot(c);
    if (count(slot) == 1) {
      ++i;
      continue;
    }
    // Another code byte inside a span, or an odd count (a byte left after the pairs).
    if (count(slot) % 2 != 0 || i + 1 == pairCount || cell[survey.at[pairs[i + 1]]] != c)
      return kNone;
    const std::size_t first = survey.at[k];
    const std::string_view span = cell.substr(first, survey.at[pairs[i + 1]] - first + 1);
    if (firstSpans[slot].empty()) {
      firstSpans[slot] = span;
    } else if (span != firstSpans[slot]) {
      return kNone;  // pairs of other texts: the rounds take them in another order
    }
    closes[k] = pairs[i + 1];
    i += 2;
  }
  const std::size_t room = kGrowth * cell.size() + kCopyBlock + CLEAN_TEXT_PADDING;
  if (out.size() < room) out.resize(room);
  char* const text = out.data();
  std::size_t size = 0;
  std::size_t from = 0;  // the cell's bytes from here on are still to be written
  for (std::size_t k = 0; k < specials; ++k) {
    const std::size_t p = survey.at[k];
    if (p < from) continue;  // inside a replaced span or a removed code
    const char c = cell[p];
    const unsigned slot = PairSlot(c);
    if (slot != kOtherSlot && count(slot) == 1) continue;  // a lone code byte stays
    CopyBlocks(text + size, cell.data() + from, p - from);
    size += p - from;
    if (slot != kOtherSlot) {
      const Conversion& replacement = kPairReplacements[slot];
      std::memcpy(text + size, replacement.bytes, kGrowth);
      size += replacement.size;
      from = survey.at[closes[k]] + 1;
    } else if (c == REMOVED_CODE[0] && cell.substr(p, REMOVED_CODE.size()) == REMOVED_CODE) {
      from = p + REMOVED_CODE.size();
    } else {
      const Conversion& conversion = kConversions[static_cast<unsigned char>(c)];
      std::memcpy(text + size, conversion.bytes, kGrowth);
      size += conversion.size;
      from = p + 1;
    }
  }
  CopyBlocks(text + size, cell.data() + from, cell.size() - from);
  return size + cell.size() - from;
}

// The text in `buffer`, followed by CLEAN_TEXT_PADDING bytes added to it.
std::string_view Padded(std::string& buffer) {
  const std::size_t size = buffer.size();
  buffer.append(CLEAN_TEXT_PADDING, '\0');
  return std::string_view(buffer.data(), size);
}

}  // namespace

void StartSurvey(CellSurvey& survey) {
  survey.cut = kNone;
  survey.roles = 0;
  survey.specials = 0;
}

bool SurveyMarked(const char* bytes, std::uint64_t marked, std::size_t offset, CellSurvey& survey) {
  // Kept in locals while the bytes (which may alias anything) are read.
  unsigned roles = survey.roles;
  std::size_t specials = survey.specials;
  constexpr std::size_t kLastSlot = SURVEYED_BYTES;
  bool goOn = true;
  for (; marked != 0; marked &= marked - 1) {
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(marked));
    const unsigned role = Role(bytes[k]);
    if (role & kCut) {
      survey.cut = offset + k;
      goOn = false;
      break;
    }
    // Written for every byte but kept only for special ones (no branch to mispredict); the
    // last place, past those kept, takes the rest.
    survey.at[specials < kLastSlot ? specials : kLastSlot] = offset + k;
    specials += (role & kSpecial) != 0;
    roles |= role;
  }
  survey.roles = roles;
  survey.specials = specials;
  return goOn;
}

void SurveyCell(std::string_view cell, CellSurvey& survey) {
  StartSurvey(survey);
  std::size_t at = 0;
  for (; at + MASK_BLOCK_BYTES <= cell.size(); at += MASK_BLOCK_BYTES) {
    if (!SurveyMarked(cell.data() + at, MaskBlock(cell.data() + at).marked, at, survey)) return;
  }
  if (at < cell.size()) {
    // The last bytes, followed by bytes of no mask.
    char last[MASK_BLOCK_BYTES];
    std::memset(last, 'x', sizeof last);
    std::memcpy(last, cell.data() + at, cell.size() - at);
    SurveyMarked(last, MaskBlock(last).marked, at, survey);
  }
}

bool MakesLineBreak(const CellSurvey& survey) {
  return (survey.roles & kLineFeed) != 0;
}

void ConvertCodeBytes(std::string_view in, std::string& out) {
  out.resize(kGrowth * in.size());
  out.resize(WriteConverted(in, out.data()));
}

std::string_view CleanSurveyedCell(std::string_view raw, const CellSurvey& survey,
                                   CleanBuffers& buffers) {
  std::string_view cell = raw.substr(0, survey.cut);
  if ((survey.roles & kSpecial) == 0) return TrimCellBlanks(cell);
  const std::size_t size = CleanBySurvey(cell, survey, buffers.text);
  if (size != kNone) return TrimCellBlanks(std::string_view(buffers.text.data(), size));
  // The code pairs can remove bytes of every role but not add any.
  if (survey.roles & ALL_PAIR_CODES) {
    buffers.pairs.assign(cell);
    ReplaceCodePairs(buffers.pairs, survey.roles & ALL_PAIR_CODES);
    cell = Padded(buffers.pairs);
  }
  if (survey.roles & kConverted) {
    ConvertCodeBytes(cell, buffers.text);
    cell = Padded(buffers.text);
  }
  return TrimCellBlanks(cell);
}

namespace {

// The cleaning kinds of a short cell's bytes in one word of type Bits (bit k for raw[k]).
template <typename Bits>
struct KindBits {
  Bits lineFeeds = 0;
  Bits converted = 0;
  Bits codes = 0;
  Bits cuts = 0;
};

// CleanShortCell with the marked bits in one word of type Bits (bit k for raw[k]) and the
// kinds of the cell's bytes (those past it ignored).
template <typename Bits>
bool CleanInBits(std::string_view raw, Bits marked, const KindBits<Bits>& kinds,
                 CleanBuffers& buffers, std::string_view& text, bool& lineBreak) {
  // The marked bytes by what they need done, as bits, up to the cut, and the count of each
  // code, a byte per slot: all in registers, with a loop over the code bytes only.
  const Bits cuts = kinds.cuts & marked;
  std::size_t size = raw.size();
  if (cuts != 0) {
    size = LowestBit(cuts);
    marked &= (cuts & -cuts) - 1;
  }
  const Bits converted = kinds.converted & marked;
  const Bits allCodes = kinds.codes & marked;
  std::uint64_t counts = 0;
  static_assert(SHORT_CELL_BYTES < 0x100 && kOtherSlot < 8);
  for (Bits rest = allCodes; rest != 0; rest &= rest - 1) {
    counts += std::uint64_t{1} << (8 * PairSlot(raw[LowestBit(rest)]));
  }
  const std::string_view cell = raw.substr(0, size);
  // Each code's bytes: one, which stays, or pairs of one text, whose spans (both bytes and
  // those between) hold no other code byte and are replaced; see CleanBySurvey.  So, in
  // the order of the code bytes, each is alone of its code or is followed by the other of
  // its pair.
  Bits spans = 0;
  Bits openers = 0;
  // The first span of each code of more than one pair, a byte per slot in registers (a
  // short cell's offsets and sizes fit in one; a size of 0 is no span yet): no array to
  // clear per cell.
  std::uint64_t spanStarts = 0;
  std::uint64_t spanSizes = 0;
  static_assert(SHORT_CELL_BYTES <= 0xFF);
  for (Bits rest = allCodes; rest != 0;) {
    const Bits first = rest & -rest;
    const std::size_t opener = LowestBit(rest);
    const char code = raw[opener];
    rest ^= first;
    const unsigned slot = PairSlot(code);
    const unsigned count = static_cast<unsigned>(counts >> (8 * slot)) & 0xFF;
    if (count == 1) continue;
    if (count % 2 != 0 || rest == 0 || raw[LowestBit(rest)] != code) return false;
    const Bits second = rest & -rest;
    if (count > 2) {
      const std::uint64_t spanSize = LowestBit(rest) - opener + 1;
      const unsigned shift = 8 * slot;
      const std::size_t firstSize = (spanSizes >> shift) & 0xFF;
      if (firstSize == 0) {
        spanSizes |= spanSize << shift;
        spanStarts |= std::uint64_t{opener} << shift;
      } else if (raw.substr(opener, spanSize) !=
                 raw.substr((spanStarts >> shift) & 0xFF, firstSize)) {
        return false;
      }
    }
    rest ^= second;
    spans |= (second - first) | second;
    openers |= first;
  }
  lineBreak = (kinds.lineFeeds & marked) != 0;
  // What is written: the replacements at the openers, and the conversions outside spans.
  Bits events = openers | (converted & ~spans);
  if (events == 0) {
    text = TrimCellBlanks(cell);
    return true;
  }
  constexpr std::size_t kRoom = kGrowth * SHORT_CELL_BYTES + kShortCopy + CLEAN_TEXT_PADDING;
  if (buffers.text.size() < kRoom) buffers.text.resize(kRoom);
  char* const out = buffers.text.data();
  std::size_t written = 0;
  std::size_t from = 0;  // the cell's bytes from here on are still to be written
  for (; events != 0; events &= events - 1) {
    const std::size_t p = LowestBit(events);
    if (p < from) continue;  // inside a removed code
    CopyGap(out + written, cell.data() + from, p - from);
    written += p - from;
    const char c = cell[p];
    if (c == REMOVED_CODE[0] && cell.substr(p, REMOVED_CODE.size()) == REMOVED_CODE) {
      from = p + REMOVED_CODE.size();
      continue;
    }
    // An opener's replacement, or a conversion.
    const Conversion& write = kEventWrites[static_cast<unsigned char>(c)];
    std::memcpy(out + written, write.bytes, kGrowth);
    written += write.size;
    const Bits bit = events & -events;
    // Past an opener's pair (the next code byte, its other), or past the byte.
    const std::size_t past =
        (openers & bit) != 0 ? LowestBit(allCodes & (Bits{0} - (bit << 1))) : p;
    from = past + 1;
  }
  CopyGap(out + written, cell.data() + from, cell.size() - from);
  written += cell.size() - from;
  text = TrimCellBlanks(std::string_view(out, written));
  return true;
}

}  // namespace

bool CleanShortCell(std::string_view raw, std::uint64_t marked, std::uint64_t markedAfter,
                    CleanBuffers& buffers, std::string_view& text, bool& lineBreak) {
  // Bits past the cell are no bytes of it.
  const std::size_t size = std::min(raw.size(), SHORT_CELL_BYTES);
  if (size < MASK_BLOCK_BYTES) marked &= size == 0 ? 0 : LowBits(size);
  markedAfter &= size <= MASK_BLOCK_BYTES ? 0 : LowBits(size - MASK_BLOCK_BYTES);
  const CleaningKinds first = CleaningBlock(raw.data());
  if (markedAfter == 0) {
    const KindBits<std::uint64_t> kinds{first.lineFeeds, first.converted, first.codes, first.cuts};
    return CleanInBits(raw, marked, kinds, buffers, text, lineBreak);
  }
  using Bits128 = unsigned __int128;
  const CleaningKinds second = CleaningBlock(raw.data() + MASK_BLOCK_BYTES);
  const auto join = [](std::uint64_t low, std::uint64_t high) {
    return (Bits128{high} << 64) | low;
  };
  const KindBits<Bits128> kinds{join(first.lineFeeds, second.lineFeeds),
                                join(first.converted, second.converted),
                                join(first.codes, second.codes), join(first.cuts, second.cuts)};
  return CleanInBits(raw, join(marked, markedAfter), kinds, buffers, text, lineBreak);
}

std::string_view CleanCellInto(std::string_view raw, CleanBuffers& buffers) {
  CellSurvey survey;
  SurveyCell(raw, survey);
  if ((survey.roles & kSpecial) == 0) return TrimCellBlanks(raw.substr(0, survey.cut));
  return CleanSurveyedCell(Padded(buffers.copy.assign(raw)), survey, buffers);
}

std::string CleanCell(std::string_view raw) {
  CleanBuffers buffers;
  return std::string(CleanCellInto(raw, buffers));
}

}  // namespace extractor
