#include "formatter/markup_tag.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        words.low |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
      }
    }
  } else {
    words = WordsOf(text.substr(0, 16));
  }
  return words;
}

// The first `size` bytes of `words` (size <= 16) upper-cased as `mode` does.
void UpperCaseWords(NameWords& words, std::size_t size, common::TextMode mode) {
  if (((words.low | words.high) & kHighBits) == 0) {
    words.low = UpperAsciiWord(words.low);
    words.high = UpperAsciiWord(words.high);
    return;
  }
  // A byte of 128-255 is upper-cased by the mode (some code page letters give capitals).
  for (std::size_t i = 0; i < size; ++i) {
    std::uint64_t& word = i < 8 ? words.low : words.high;
    const unsigned shift = static_cast<unsigned>(8 * (i % 8));
    const char c = static_cast<char>((word >> shift) & 0xFF);
    const std::uint64_t upper = static_cast<unsigned char>(common::UpperChar(c, mode));
    word = (word & ~(std::uint64_t{0xFF} << shift)) | (upper << shift);
  }
}

// The first bytes of `text` (up to 16) upper-cased as `mode` does.
NameWords UpperWords(std::string_view text, common::TextMode mode) {
  NameWords words = LoadWords(text);
  UpperCaseWords(words, text.size() < 16 ? text.size() : 16, mode);
  return words;
}

// True when the words begin with the capitals `upper` (up to 16 bytes).
bool StartsWith(const NameWords& words, std::string_view upper) {
  const NameWords want = WordsOf(upper);
  const std::size_t size = upper.size();
  return LowBytes(words.low, size) == want.low &&
         LowBytes(words.high, size > 8 ? size - 8 : 0) == want.high;
}

}  // namespace

TagName ReadTagName(std::string_view tag, common::TextMode mode) {
  // The name is cut from the first bytes of the tag: a blank after them, or a tag longer
  // than them without a blank, gives a name too long to act on.
  const std::size_t looked = tag.size() < kLongestTagName + 1 ? tag.size() : kLongestTagName + 1;
  NameWords words = LoadWords(tag);
  words.high = LowBytes(words.high, looked > 8 ? looked - 8 : 0);
  const std::uint64_t blanks = ZeroBytes(words.low ^ (kOnes * ' '));
  const std::uint64_t laterBlanks = ZeroBytes(words.high ^ (kOnes * ' '));
  std::size_t headSize = looked;
  bool attributes = false;
  if (blanks != 0 || laterBlanks != 0) {
    headSize = blanks != 0 ? static_cast<std::size_t>(std::countr_zero(blanks)) / 8
                           : 8 + static_cast<std::size_t>(std::countr_zero(laterBlanks)) / 8;
    attributes = true;
  }
  TagName result;
  result.attributes = attributes;
  if (headSize > kLongestTagName) return result;
  words.low = LowBytes(words.low, headSize);
  words.high = LowBytes(words.high, headSize > 8 ? headSize - 8 : 0);
  std::size_t nameSize = headSize;
  if (attributes) {
    const std::uint64_t close = std::uint64_t{'>'} << (8 * (headSize % 8));
    (headSize < 8 ? words.low : words.high) |= close;
    ++nameSize;
  }
  UpperCaseWords(words, nameSize, mode);
  // The names by size, then by their bytes.
  TagKind kind = TagKind::NONE;
  switch (nameSize) {
    case 4:
      if (words == WordsOf("<TD>") || words == WordsOf("<TH>")) {
        kind = TagKind::CELL;
      } else if (words == WordsOf("<TR>")) {
        kind = TagKind::ROW;
      } else if (words == WordsOf("<BR>")) {
        kind = TagKind::BREAK;
      } else if (words == WordsOf("<HR>")) {
        kind = TagKind::RULE;
      }
      break;
    case 7:
      if (words == WordsOf("<TABLE>")) {
        kind = TagKind::TABLE;
      } else if (words == WordsOf("<TITLE>")) {
        kind = TagKind::CAPTION;
      }
      break;
    case 8:
      if (words == WordsOf("</TABLE>")) {
        kind = TagKind::TABLE_END;
      } else if (words == WordsOf("</TITLE>")) {
        kind = TagKind::CAPTION_END;
      }
      break;
    case 9:
      if (words == WordsOf("<CAPTION>")) kind = TagKind::CAPTION;
      break;
    case 10:
      if (words == WordsOf("</CAPTION>")) {
        kind = TagKind::CAPTION_END;
      } else if (words == WordsOf("<VERBATIM>")) {
        kind = TagKind::VERBATIM;
      }
      break;
    case 11:
      if (words == WordsOf("</VERBATIM>")) kind = TagKind::VERBATIM_END;
      break;
    default:
      break;
  }
  result.kind = kind;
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
