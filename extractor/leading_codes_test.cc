/*
 * Checks the two lookups on byte strings made by hand: the size of a code that some bytes begin
 * with, and the offset of the code that holds a given byte. Code builds the well-formed codes,
 * while literals give malformed and cut ones.
 */
#include "extractor/leading_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace extractor {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// A code of lead `lead` and sub-byte `sub` around `inner` (its length counts the inner
// bytes and the closing four).
std::string Code(char lead, char sub, const std::string& inner) {
  // For 300 inner bytes this is 304, stored as 30h 01h, and the whole code has 308. Two length
  // bytes hold 65535 at most, so inner may have up to 65531.
  const std::size_t length = inner.size() + 4;
  const char low = static_cast<char>(length % 256);
  const char high = static_cast<char>(length / 256);
  return std::string{lead, sub, low, high} + inner + std::string{low, high, sub, lead};
}

// Twelve bytes, with the DC at offset 6. The explicit 4 keeps the zero byte from ending the
// literal.
const std::string kAlign = Code('\xD4', '\x05', std::string("\x1F\0\xDC\x0E", 4));

TEST(LeadingCodeSizeTest, CodesAndOtherBytes) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string rest;
    // Exceeds the size of rest where a code is cut: 11 of 12 bytes still give 12.
    std::size_t size;
  };
  const Case cases[] = {
      {"an alignment code, a DC inside", kAlign + "text", 12},
      {"the smallest code", Code('\xD0', '\x00', ""), 8},
      {"the highest lead", Code('\xFE', '\x01', "ab") + "\xDC", 10},
      {"a length over 255", Code('\xD1', '\x02', std::string(300, 'x')), 308},
      {"text", "text", 0},
      {"below the leads", Code('\xCF', '\x00', "ab"), 0},
      {"FF leads no code", Code('\xFF', '\x00', "ab"), 0},
      {"DC leads no code", Code('\xDC', '\x00', "ab"), 0},
      {"a length below 4", std::string("\xD4\x05\x03\x00\x03\x00\x05\xD4", 8), 0},
      {"the closing lead differs", std::string("\xD4\x05\x04\x00\x04\x00\x05\xD5", 8), 0},
      {"the closing sub-byte differs", std::string("\xD4\x05\x04\x00\x04\x00\x06\xD4", 8), 0},
      {"the closing length differs", std::string("\xD4\x05\x04\x00\x05\x00\x05\xD4", 8), 0},
      {"the closing length's high byte", std::string("\xD4\x05\x04\x00\x04\x01\x05\xD4", 8), 0},
      // Bytes that end too early: the bytes needed to tell.
      {"no byte yet", "", 1},
      {"the length word cut", "\xD4\x05\x08"s, 4},
      {"the code cut", kAlign.substr(0, 11), 12},
      {"text ends early too", "te", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadingCodeSize(c.rest), c.size) << c.name;
  }
}

TEST(FindCodeHoldingTest, NearestCodeAfterAMarkerThatMayHoldTheByte) {
  using namespace std::string_literals;
  const std::string marker = "\0\0\0\x23\x0F\0\0\xDC"s;
  // After a code's closing lead, bytes that make no length of one.
  const std::string noCode = "a\x01\x00"s;
  // The inner bytes lead no code, so the search passes over them. Behind the marker the code
  // covers offsets 8 to 65546, which is 0xFFFF + 11.
  const std::string longCode = Code('\xD2', '\x00', std::string(0xFFFF - 4, '\xDC')) + noCode;
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t at;
    std::size_t start;
  };
  // The marker has 8 bytes, so a code right after it starts at 8. In the chain, the code at 20
  // counts because the closing bytes before it lead back to 8. In the nested case, the code at 12
  // is met first but follows no marker, so the search goes on to 8.
  const Case cases[] = {
      {"inside", marker + kAlign, 14, 8},
      {"the code's last byte", marker + kAlign, 19, 8},
      {"after it", marker + kAlign + noCode + "\xDC", 23, npos},
      {"the second of a chain", marker + kAlign + kAlign, 26, 20},
      {"the first that holds the byte", marker + Code('\xD3', '\x00', kAlign + "cd"), 16, 8},
      {"a code after text", marker + "t" + kAlign, 15, npos},
      {"a code after a code after text", marker + "t" + kAlign + kAlign, 27, npos},
      {"a code after no marker", kAlign, 6, npos},
      {"a malformed code holds nothing", marker + "\xD4\x05\x08\x00x\xDCxxxxxx"s, 13, npos},
      {"one cut off by the bytes' end may", marker + "\xD4\x05\x08\x00x\xDCxx"s, 13, 8},
      {"a cut length word may", marker + "\xD4\xDC", 9, 8},
      {"the largest code", marker + longCode, 0xFFFF + 11, 8},
      {"past the largest code", marker + longCode + "\xDC", 0xFFFF + 15, npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindCodeHolding(c.bytes, c.at), c.start) << c.name;
  }
}

}  // namespace
}  // namespace extractor
