#include "formatter/markup_tag.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/strings.h"

namespace formatter {
namespace {

// The longest tag name acted on ("</VERBATIM>"); longer names do nothing.
constexpr std::size_t kLongestTagName = 11;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The first 16 bytes of a name, byte i at bits 8 * (i % 8) of the word i / 8, zero past
// its end.
struct NameWords {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const NameWords&) const = default;
};

// The words of a name in capitals.
constexpr NameWords WordsOf(std::string_view name) {
  NameWords words;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(name[i]);
    (i < 8 ? words.low : words.high) |= byte << (8 * (i % 8));
  }
  return words;
}

// The high bit of every zero byte of `word`, exactly (no sum carries out of a byte).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  constexpr std::uint64_t low7 = kOnes * 0x7F;
  return ~(((word & low7) + low7) | word | low7);
}

// a-z upper-cased in a word of ASCII bytes: no byte sum below carries into the next.
constexpr std::uint64_t UpperAsciiWord(std::uint64_t word) {
  const std::uint64_t fromA = word + kOnes * (0x80 - 'a');
  const std::uint64_t pastZ = word + kOnes * (0x80 - 'z' - 1);
  return word - (((fromA ^ pastZ) & kHighBits) >> 2);
}

// The low `count` bytes of a word (count <= 8).
constexpr std::uint64_t LowBytes(std::uint64_t word, std::size_t count) {
  return count >= 8 ? word : word & ((std::uint64_t{1} << (8 * count)) - 1);
}

template <typename Word>
Word Load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The first bytes of `text` (up to 16) as words.  Whole-word loads that overlap, never
// past the end: bytes stored a moment before are read back without a stall.
NameWords LoadWords(std::string_view text) {
  const std::size_t n = text.size();
  const char* p = text.data();
  NameWords words;
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 16) {
      words.low = Load<std::uint64_t>(p);
      words.high = Load<std::uint64_t>(p + 8);
    } else if (n >= 8) {
      words.low = Load<std::uint64_t>(p);
      words.high = n == 8 ? 0 : Load<std::uint64_t>(p + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
      const std::uint64_t first = Load<std::uint32_t>(p);
      const std::uint64_t last = Load<std::uint32_t>(p + n - 4);
      words.low = first | (last << (8 * (n - 4)));
    } else if (n >= 2) {
      const std::uint64_t first = Load<std::uint16_t>(p);
      const std::uint64_t last = Load<std::uint16_t>(p + n - 2);
      words.low = first | (last << (8 * (n - 2)));
    } else if (n == 1) {
      words.low = static_cast<unsigned char>(p[0]);
    }
  } else {
    words = WordsOf(text.substr(0, 16));
  }
  return words;
}

// UpperCaseWords with a byte of 128-255, which the mode upper-cases (some code page
// letters give capitals); rare, so kept out of line.
[[gnu::noinline]] NameWords UpperCaseBytes(NameWords words, std::size_t size,
                                           common::TextMode mode) {
  for (std::size_t i = 0; i < size; ++i) {
    std::uint64_t& word = i < 8 ? words.low : words.high;
    const unsigned shift = static_cast<unsigned>(8 * (i % 8));
    const char c = static_cast<char>((word >> shift) & 0xFF);
    const std::uint64_t upper = static_cast<unsigned char>(common::UpperChar(c, mode));
    word = (word & ~(std::uint64_t{0xFF} << shift)) | (upper << shift);
  }
  return words;
}

// The first `size` bytes of `words` (size <= 16, zero after) upper-cased as `mode` does.
// Taken and given by value: the words stay in registers.
NameWords UpperCaseWords(NameWords words, std::size_t size, common::TextMode mode) {
  if (((words.low | words.high) & kHighBits) != 0) return UpperCaseBytes(words, size, mode);
  return {UpperAsciiWord(words.low), UpperAsciiWord(words.high)};
}

// The first bytes of `text` (up to 16) upper-cased as `mode` does.
NameWords UpperWords(std::string_view text, common::TextMode mode) {
  return UpperCaseWords(LoadWords(text), text.size() < 16 ? text.size() : 16, mode);
}

// True when the words begin with the capitals `upper` (up to 16 bytes).
bool StartsWith(const NameWords& words, std::string_view upper) {
  const NameWords want = WordsOf(upper);
  const std::size_t size = upper.size();
  return LowBytes(words.low, size) == want.low &&
         LowBytes(words.high, size > 8 ? size - 8 : 0) == want.high;
}

// The names acted on, found by a hash of their first word into a table of 64 slots: one
// look and one compare in place of a compare with each name.
struct NameEntry {
  NameWords words;
  std::size_t size = 0;
  TagKind kind = TagKind::NONE;
};

constexpr std::pair<std::string_view, TagKind> kNames[] = {
    {"<BR>", TagKind::BREAK},
    {"<HR>", TagKind::RULE},
    {"<CAPTION>", TagKind::CAPTION},
    {"<TITLE>", TagKind::CAPTION},
    {"</CAPTION>", TagKind::CAPTION_END},
    {"</TITLE>", TagKind::CAPTION_END},
    {"<TABLE>", TagKind::TABLE},
    {"</TABLE>", TagKind::TABLE_END},
    {"<TR>", TagKind::ROW},
    {"<TD>", TagKind::CELL},
    {"<TH>", TagKind::CELL},
    {"<VERBATIM>", TagKind::VERBATIM},
    {"</VERBATIM>", TagKind::VERBATIM_END},
};

constexpr unsigned kSlotBits = 6;

constexpr std::size_t SlotOf(std::uint64_t low, std::uint64_t multiplier) {
  return static_cast<std::size_t>((low * multiplier) >> (64 - kSlotBits));
}

// The first multiplier, of a fixed odd sequence, that gives every name a slot of its own.
constexpr std::uint64_t FindMultiplier() {
  std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
  for (int tries = 0; tries < 1000; ++tries) {
    bool taken[std::size_t{1} << kSlotBits] = {};
    bool distinct = true;
    for (const auto& [name, kind] : kNames) {
      bool& slot = taken[SlotOf(WordsOf(name).low, multiplier)];
      distinct = distinct && !slot;
      slot = true;
    }
    if (distinct) return multiplier;
    multiplier = multiplier * 6364136223846793005ULL + 1442695040888963407ULL;
    multiplier |= 1;
  }
  return 0;
}

constexpr std::uint64_t kMultiplier = FindMultiplier();
static_assert(kMultiplier != 0, "no multiplier separates the tag names");

constexpr std::array<NameEntry, std::size_t{1} << kSlotBits> MakeNameTable() {
  std::array<NameEntry, std::size_t{1} << kSlotBits> table{};
  for (const auto& [name, kind] : kNames) {
    table[SlotOf(WordsOf(name).low, kMultiplier)] = {WordsOf(name), name.size(), kind};
  }
  return table;
}

constexpr std::array<NameEntry, std::size_t{1} << kSlotBits> kNameTable = MakeNameTable();
static_assert(static_cast<int>(TagKind::NONE) == 0, "a cleared kind reads as NONE");

}  // namespace

TagName ReadAnyTagName(std::string_view tag, common::TextMode mode) {
  // The name is cut from the first bytes of the tag: a blank after them, or a tag longer
  // than them without a blank, gives a name too long to act on.  Whether a blank stands
  // there varies from tag to tag, so it is settled without a branch.
  const std::size_t looked = tag.size() < kLongestTagName + 1 ? tag.size() : kLongestTagName + 1;
  NameWords words = LoadWords(tag);
  words.high = LowBytes(words.high, looked > 8 ? looked - 8 : 0);
  const std::uint64_t blanks = ZeroBytes(words.low ^ (kOnes * ' '));
  const std::uint64_t laterBlanks = ZeroBytes(words.high ^ (kOnes * ' '));
  // The bytes past `looked` are zero, no blank: with none, `blank` is 16.
  const std::size_t blank = blanks != 0
                                ? static_cast<std::size_t>(std::countr_zero(blanks)) / 8
                                : 8 + static_cast<std::size_t>(std::countr_zero(laterBlanks)) / 8;
  const bool attributes = blank < looked;
  const std::size_t headSize = attributes ? blank : looked;
  TagName result;
  result.attributes = attributes;
  if (headSize > kLongestTagName) return result;
  words.low = LowBytes(words.low, headSize);
  words.high = LowBytes(words.high, headSize > 8 ? headSize - 8 : 0);
  const std::uint64_t close = (attributes ? std::uint64_t{'>'} : 0) << (8 * (headSize % 8));
  words.low |= headSize < 8 ? close : 0;
  words.high |= headSize < 8 ? 0 : close;
  const std::size_t nameSize = headSize + (attributes ? 1 : 0);
  words = UpperCaseWords(words, nameSize, mode);
  const NameEntry& entry = kNameTable[SlotOf(words.low, kMultiplier)];
  // Known and unknown names alternate in every row: the match is settled without a branch.
  const bool match =
      (entry.words.low == words.low) & (entry.words.high == words.high) & (entry.size == nameSize);
  // NONE is 0: a mask keeps the entry's kind or clears it.
  result.kind = static_cast<TagKind>(static_cast<int>(entry.kind) & -static_cast<int>(match));
  return result;
}

AlignCode TagAlignment(std::string_view tag, common::TextMode mode) {
  // Each "ALIGN=" ends at an "=" (only "=" upper-cases to "="), and the kinds are ranked,
  // so one pass over the "="s finds the first kind present.
  constexpr std::size_t kAlignSize = 5;  // "ALIGN"
  AlignCode best = ALIGN_DEFAULT;
  int bestRank = 4;  // 0 left, 1 centre, 2 right, 3 justify, 4 none
  for (std::size_t p = tag.find('=', kAlignSize); p != std::string_view::npos;
       p = tag.find('=', p + 1)) {
    if (UpperWords(tag.substr(p - kAlignSize, kAlignSize), mode) != WordsOf("ALIGN")) continue;
    const NameWords word = UpperWords(tag.substr(p + 1), mode);
    if (StartsWith(word, "LEFT") || StartsWith(word, "BLEEDLEFT")) return ALIGN_LEFT;
    if (bestRank > 1 && StartsWith(word, "CENTER")) {
      best = ALIGN_CENTER;
      bestRank = 1;
    } else if (bestRank > 2 && (StartsWith(word, "RIGHT") || StartsWith(word, "BLEEDRIGHT"))) {
      best = ALIGN_RIGHT;
      bestRank = 2;
    } else if (bestRank > 3 && StartsWith(word, "JUSTIFY")) {
      best = ALIGN_JUSTIFY;
      bestRank = 3;
    }
  }
  return best;
}

}  // namespace formatter
