/*
 * Converts between CP437 bytes and Unicode in both directions from a single glyph table. Going to
 * UTF-8 is a direct index by byte. Going back uses a second table, derived from the first by
 * decoding its glyphs and sorting them by code point, so a change to a glyph carries over to both
 * directions. ASCII code points bypass that second table.
 */
#include "common/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace common {
namespace {

// Index: the CP437 byte; value: its glyph in UTF-8.
// clang-format off
constexpr std::string_view kGlyphs[256] = {
    " ", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
    " ", "!", "\x22", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\x5c", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};
// clang-format on

}  // namespace

std::string_view Cp437Glyph(unsigned char code) {
  return kGlyphs[code];
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // Only an estimate: ASCII needs one byte and box-drawing characters three, and the string grows
  // if it falls short.
  out.reserve(bytes.size() * 2);
  // The cast matters where char is signed: C9h would otherwise be a negative index.
  for (char c : bytes) out.append(kGlyphs[static_cast<unsigned char>(c)]);
  return out;
}

namespace {

// The glyphs of bytes 01h-1Fh, 7Fh and 80h-FFh as code points, sorted for a binary search.
using ReverseTable = std::array<std::pair<char32_t, unsigned char>, 160>;

// Decodes the first character of a non-empty, well-formed UTF-8 string of one to three bytes, the
// longest form in kGlyphs. For E2 95 94 the parts are 2, 15h and 14h, which combine to 2554h. A
// four-byte glyph added to the table would need another branch here.
char32_t FirstCodePoint(std::string_view utf8) {
  // Each continuation byte carries six payload bits.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]) & 0x3Fu; };
  const unsigned char lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  if (lead < 0xE0) return ((lead & 0x1Fu) << 6) | b(1);
  return ((lead & 0x0Fu) << 12) | (b(1) << 6) | b(2);
}

ReverseTable BuildReverseTable() {
  ReverseTable table{};
  std::size_t next = 0;
  // Starts at 1 because byte 0 shows as a blank, whose code point already belongs to byte 20h.
  for (int code = 1; code < 256; ++code) {
    if (code >= 0x20 && code < 0x7F) continue;
    // The loop fills the array exactly: 31 control bytes, 7Fh and 128 high bytes make 160.
    // Changing which bytes are skipped means changing the size of ReverseTable too.
    table[next++] = {FirstCodePoint(kGlyphs[code]), static_cast<unsigned char>(code)};
  }
  // Pairs sort by code point first, the order that the binary search in Cp437FromCodePoint
  // requires.
  std::sort(table.begin(), table.end());
  return table;
}

}  // namespace

int Cp437FromCodePoint(char32_t cp) {
  // Control codes come back as themselves, so byte 1 is the answer both for code point 1 and for
  // its picture, 263Ah.
  if (cp < 0x80) return static_cast<int>(cp);
  // Built once, on the first call with a code point of 80h or above; C++ makes this initialisation
  // thread-safe.
  static const ReverseTable table = BuildReverseTable();
  // The comparison looks at the code point alone, so the '\0' merely completes the pair.
  const auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(cp, '\0'),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The search yields the first entry not below cp, which may be a different character. 20ACh is
  // not in the table and lands on 2190h, so the result is -1; 2554h is found and gives C9h.
  if (it == table.end() || it->first != cp) return -1;
  return it->second;
}

}  // namespace common
