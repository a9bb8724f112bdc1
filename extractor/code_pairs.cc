#include "extractor/code_pairs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace extractor {
namespace {

// A span is the text between two neighbouring code bytes (a "gap").  Every remaining code
// byte keeps its neighbours and the key of the gap to its right; gaps with the same key are
// listed together, so a round visits only the occurrences of its own span.  A replaced span
// always runs from one original code byte to another and replaced spans nest without
// crossing, so the current text is the original one with the outermost replaced spans
// swapped for the replacement; it is read that way and built once at the end.

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Link of a removed code byte that ended a replaced span.
constexpr std::size_t kRightEnd = kNone - 1;

// Polynomial hash modulo the Mersenne prime 2^61 - 1.
constexpr std::uint64_t kMod = (std::uint64_t{1} << 61) - 1;
__extension__ typedef unsigned __int128 Wide;

// Reduces a value below 2^122 modulo kMod.
constexpr std::uint64_t Reduce(Wide value) {
  std::uint64_t sum =
      static_cast<std::uint64_t>(value & kMod) + static_cast<std::uint64_t>(value >> 61);
  if (sum >= kMod) sum -= kMod;
  return sum >= kMod ? sum - kMod : sum;
}

constexpr std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
  return Reduce(static_cast<Wide>(a) * b);
}

constexpr std::uint64_t AddMod(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = a + b;
  return sum >= kMod ? sum - kMod : sum;
}

// The powers of the hash base that the hashing needs.
struct HashBase {
  explicit HashBase(std::uint64_t base)
      : b1(base % kMod), b2(MulMod(b1, b1)), b3(MulMod(b2, b1)), b4(MulMod(b3, b1)) {}

  std::uint64_t Pow(std::size_t exponent) const {
    std::uint64_t result = 1;
    std::uint64_t factor = b1;
    while (exponent > 0) {
      if (exponent & 1) result = MulMod(result, factor);
      factor = MulMod(factor, factor);
      exponent >>= 1;
    }
    return result;
  }

  std::uint64_t b1, b2, b3, b4;
};

// The hash and byte count of a text.
struct SpanKey {
  std::uint64_t hash = 0;
  std::size_t size = 0;
  bool operator==(const SpanKey&) const = default;
};

// A byte's digit: never 0, so that leading NULs count.
constexpr std::uint64_t Digit(char c) {
  return static_cast<unsigned char>(c) + 1u;
}

SpanKey KeyOf(const HashBase& base, std::string_view bytes) {
  SpanKey key{0, bytes.size()};
  std::size_t i = 0;
  // Four bytes per multiplication: the chain of dependent multiplications is the cost.
  for (; i + 4 <= bytes.size(); i += 4) {
    Wide block = static_cast<Wide>(Digit(bytes[i])) * base.b3 +
                 static_cast<Wide>(Digit(bytes[i + 1])) * base.b2 +
                 static_cast<Wide>(Digit(bytes[i + 2])) * base.b1 + Digit(bytes[i + 3]);
    key.hash = AddMod(MulMod(key.hash, base.b4), Reduce(block));
  }
  for (; i < bytes.size(); ++i) key.hash = AddMod(MulMod(key.hash, base.b1), Digit(bytes[i]));
  return key;
}

SpanKey Concat(const HashBase& base, const SpanKey& a, const SpanKey& b) {
  return {AddMod(MulMod(a.hash, base.Pow(b.size)), b.hash), a.size + b.size};
}

// Lists of the gaps that share a key, threaded through the code bytes (a gap is named by
// the code byte that begins it) and headed from an open-addressing table, so that adding,
// removing and collecting cost no allocation per gap.
class KeyLists {
 public:
  explicit KeyLists(std::size_t codeBytes)
      : prevSame_(codeBytes, kNone), nextSame_(codeBytes, kNone) {
    std::size_t capacity = 16;
    while (capacity < 2 * codeBytes) capacity *= 2;
    slots_.resize(capacity);
  }

  void Add(std::size_t k, const SpanKey& key) {
    Slot& slot = SlotFor(key);
    prevSame_[k] = kNone;
    nextSame_[k] = slot.head;
    if (slot.head != kNone) prevSame_[slot.head] = k;
    slot.head = k;
  }

  // `key` is the one `k` was added with.
  void Remove(std::size_t k, const SpanKey& key) {
    if (prevSame_[k] != kNone) {
      nextSame_[prevSame_[k]] = nextSame_[k];
    } else {
      SlotFor(key).head = nextSame_[k];
    }
    if (nextSame_[k] != kNone) prevSame_[nextSame_[k]] = prevSame_[k];
    prevSame_[k] = nextSame_[k] = kNone;
  }

  // Replaces `out` by the gaps listed under `key`, in no particular order.
  void Collect(const SpanKey& key, std::vector<std::size_t>& out) {
    out.clear();
    for (std::size_t k = SlotFor(key).head; k != kNone; k = nextSame_[k]) out.push_back(k);
  }

 private:
  struct Slot {
    SpanKey key;
    std::size_t head = kNone;
    bool used = false;
  };

  // The slot where the search for `key` starts: its bits mixed (the splitmix64 finaliser),
  // so that the low bits the mask keeps depend on all of them.
  std::size_t Home(const SpanKey& key) const {
    std::uint64_t x = key.hash ^ (key.size * 0x9E3779B97F4A7C15ULL);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return static_cast<std::size_t>(x) & (slots_.size() - 1);
  }

  // The slot of `key`, made when it has none; the table doubles when half full.
  Slot& SlotFor(const SpanKey& key) {
    std::size_t i = Home(key);
    while (slots_[i].used) {
      if (slots_[i].key == key) return slots_[i];
      i = (i + 1) & (slots_.size() - 1);
    }
    if (2 * (used_ + 1) > slots_.size()) {
      Grow();
      return SlotFor(key);
    }
    ++used_;
    slots_[i].used = true;
    slots_[i].key = key;
    return slots_[i];
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (!slot.used) continue;
      std::size_t i = Home(slot.key);
      while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::vector<std::size_t> prevSame_;
  std::vector<std::size_t> nextSame_;
};

struct SpanScan {
  explicit SpanScan(std::uint64_t hashBase) : base(hashBase) {}

  HashBase base;
  std::string_view text;
  char code = 0;
  std::string_view replacement;
  SpanKey replacementKey;
  std::vector<std::size_t> at;    // positions of the code byte in `text`, ascending
  std::vector<std::size_t> prev;  // neighbours among the remaining code bytes (kNone)
  std::vector<std::size_t> next;
  // kNone while the code byte remains; for a removed one that began a replaced span, the
  // index of the code byte that ended it; kRightEnd for one that ended it.
  std::vector<std::size_t> link;
  std::vector<SpanKey> gapKey;  // key of the gap from a remaining code byte to its next
  KeyLists lists{0};
  std::size_t head = kNone;  // the first remaining code byte
};

// The original bytes between code bytes k and k + 1.
std::string_view Plain(const SpanScan& s, std::size_t k) {
  return s.text.substr(s.at[k] + 1, s.at[k + 1] - s.at[k] - 1);
}

// Reads the current text between code bytes `left` and `right` piece by piece.
class GapReader {
 public:
  GapReader(const SpanScan& s, std::size_t left, std::size_t right)
      : s_(s), k_(left), right_(right) {}

  // The next non-empty piece; empty at the end.
  std::string_view Next() {
    while (!done_) {
      std::string_view piece;
      if (atPlain_) {
        piece = Plain(s_, k_);
        atPlain_ = false;
        done_ = k_ + 1 == right_;
      } else {
        // Code byte k + 1 began the outermost replaced span here.
        piece = s_.replacement;
        k_ = s_.link[k_ + 1];
        atPlain_ = true;
      }
      if (!piece.empty()) return piece;
    }
    return {};
  }

 private:
  const SpanScan& s_;
  std::size_t k_;
  std::size_t right_;
  bool atPlain_ = true;
  bool done_ = false;
};

bool SameContent(const SpanScan& s, std::size_t left1, std::size_t right1, std::size_t left2,
                 std::size_t right2) {
  GapReader a(s, left1, right1);
  GapReader b(s, left2, right2);
  std::string_view pa;
  std::string_view pb;
  for (;;) {
    if (pa.empty()) pa = a.Next();
    if (pb.empty()) pb = b.Next();
    if (pa.empty() || pb.empty()) return pa.empty() && pb.empty();
    std::size_t n = std::min(pa.size(), pb.size());
    if (pa.substr(0, n) != pb.substr(0, n)) return false;
    pa.remove_prefix(n);
    pb.remove_prefix(n);
  }
}

// Replaces the gap from remaining code byte i to its next by the replacement: both code
// bytes go, and the gaps on either side become one.
void Take(SpanScan& s, std::size_t i) {
  std::size_t j = s.next[i];
  std::size_t p = s.prev[i];
  std::size_t q = s.next[j];
  s.lists.Remove(i, s.gapKey[i]);
  if (q != kNone) s.lists.Remove(j, s.gapKey[j]);
  if (p != kNone) s.lists.Remove(p, s.gapKey[p]);
  s.link[i] = j;
  s.link[j] = kRightEnd;
  if (p == kNone) {
    s.head = q;
  } else {
    s.next[p] = q;
  }
  if (q != kNone) s.prev[q] = p;
  if (p != kNone && q != kNone) {
    s.gapKey[p] = Concat(s.base, Concat(s.base, s.gapKey[p], s.replacementKey), s.gapKey[j]);
    s.lists.Add(p, s.gapKey[p]);
  }
}

// The current text, built in one pass.
std::string Rebuild(const SpanScan& s) {
  std::string out;
  out.reserve(s.text.size());
  out.append(s.text.substr(0, s.at[0]));
  std::size_t k = 0;
  while (k < s.at.size()) {
    std::size_t last = k;
    if (s.link[k] == kNone) {
      out += s.code;
    } else {
      out.append(s.replacement);
      last = s.link[k];
    }
    std::size_t from = s.at[last] + 1;
    std::size_t to = last + 1 < s.at.size() ? s.at[last + 1] : s.text.size();
    out.append(s.text.substr(from, to - from));
    k = last + 1;
  }
  return out;
}

// The plain rounds, for a cell with 2 to MAX_CODES_FOR_ROUNDS code bytes at at[0..count),
// ascending; the positions are kept from round to round.  A round finds its matches first,
// while the span is still there to compare with, then rewrites the cell in place: left to
// right when the replacement is not longer than the span, else right to left after growing
// the cell.
void ReplaceInRounds(std::string& cell, std::string_view replacement, std::size_t* at,
                     std::size_t count) {
  const std::size_t shown = replacement.size();
  while (count >= 2) {
    const std::size_t spanSize = at[1] - at[0] + 1;
    const char* text = cell.data();
    // Where the matches begin; a match uses up both of its code bytes.
    std::size_t match[MAX_CODES_FOR_ROUNDS / 2];
    std::size_t matches = 0;
    match[matches++] = at[0];
    for (std::size_t k = 2; k + 1 < count;) {
      if (at[k + 1] - at[k] + 1 == spanSize &&
          std::memcmp(text + at[k] + 1, text + at[0] + 1, spanSize - 2) == 0) {
        match[matches++] = at[k];
        k += 2;
      } else {
        ++k;
      }
    }

    const std::size_t oldSize = cell.size();
    if (shown <= spanSize) {
      char* data = cell.data();
      std::size_t write = match[0];
      for (std::size_t i = 0; i < matches; ++i) {
        std::memcpy(data + write, replacement.data(), shown);
        write += shown;
        const std::size_t from = match[i] + spanSize;
        const std::size_t to = i + 1 < matches ? match[i + 1] : oldSize;
        std::memmove(data + write, data + from, to - from);
        write += to - from;
      }
      cell.resize(write);
    } else {
      cell.resize(oldSize + matches * (shown - spanSize));
      char* data = cell.data();
      std::size_t write = cell.size();
      for (std::size_t i = matches; i-- > 0;) {
        const std::size_t from = match[i] + spanSize;
        const std::size_t to = i + 1 < matches ? match[i + 1] : oldSize;
        write -= to - from;
        std::memmove(data + write, data + from, to - from);
        write -= shown;
        std::memcpy(data + write, replacement.data(), shown);
      }
    }

    // The code bytes left, moved by the size change of every match before them.
    std::size_t kept = 0;
    std::size_t before = 0;  // matches that end before at[i]
    for (std::size_t i = 0; i < count; ++i) {
      while (before < matches && match[before] + spanSize <= at[i]) ++before;
      if (before < matches && match[before] <= at[i]) continue;  // a byte of a match
      at[kept++] = at[i] + before * shown - before * spanSize;
    }
    count = kept;
  }
}

}  // namespace

void ReplaceCodeSpans(std::string& cell, char code, std::string_view replacement,
                      std::uint64_t hashBase) {
  // The positions of up to one more code byte than the rounds take.
  std::size_t at[MAX_CODES_FOR_ROUNDS + 1];
  std::size_t count = 0;
  for (std::size_t p = cell.find(code); p != std::string::npos; p = cell.find(code, p + 1)) {
    at[count++] = p;
    if (count > MAX_CODES_FOR_ROUNDS) {
      ReplaceCodeSpansIndexed(cell, code, replacement, hashBase);
      return;
    }
  }
  if (count >= 2) ReplaceInRounds(cell, replacement, at, count);
}

void ReplaceCodeSpansIndexed(std::string& cell, char code, std::string_view replacement,
                             std::uint64_t hashBase) {
  const std::size_t first = cell.find(code);
  if (first == std::string::npos || cell.find(code, first + 1) == std::string::npos) return;
  SpanScan s(hashBase);
  s.text = cell;
  s.code = code;
  s.replacement = replacement;
  s.replacementKey = KeyOf(s.base, replacement);
  for (std::size_t p = cell.find(code); p != std::string::npos; p = cell.find(code, p + 1)) {
    s.at.push_back(p);
  }
  const std::size_t count = s.at.size();
  s.prev.resize(count);
  s.next.resize(count);
  s.link.assign(count, kNone);
  s.gapKey.resize(count);
  s.lists = KeyLists(count);
  for (std::size_t k = 0; k < count; ++k) {
    s.prev[k] = k == 0 ? kNone : k - 1;
    s.next[k] = k + 1 == count ? kNone : k + 1;
  }
  // Added from the right, so that each list starts in ascending order.
  for (std::size_t k = count - 1; k-- > 0;) {
    s.gapKey[k] = KeyOf(s.base, Plain(s, k));
    s.lists.Add(k, s.gapKey[k]);
  }
  s.head = 0;

  // One round per span: the first gap, then every later gap with the same text that does
  // not share a code byte with one replaced before it in this round.
  std::vector<std::size_t> candidates;
  while (s.head != kNone && s.next[s.head] != kNone) {
    const std::size_t first = s.head;
    const std::size_t firstEnd = s.next[first];
    const SpanKey key = s.gapKey[first];
    s.lists.Collect(key, candidates);
    if (!std::is_sorted(candidates.begin(), candidates.end())) {
      std::sort(candidates.begin(), candidates.end());
    }
    Take(s, first);
    for (std::size_t c : candidates) {
      // Removed, or its gap changed or gone, by a replacement earlier in this round.
      if (s.link[c] != kNone || s.next[c] == kNone || !(s.gapKey[c] == key)) continue;
      // Equal keys of different texts stay listed.
      if (SameContent(s, first, firstEnd, c, s.next[c])) Take(s, c);
    }
  }
  cell = Rebuild(s);
}

void ReplaceCodePairs(std::string& cell, unsigned present) {
  for (unsigned code = FIRST_PAIR_CODE; code <= LAST_PAIR_CODE; ++code) {
    if ((present & (1u << (code - FIRST_PAIR_CODE))) == 0) continue;
    ReplaceCodeSpans(cell, static_cast<char>(code), PairReplacement(code));
  }
}

}  // namespace extractor
