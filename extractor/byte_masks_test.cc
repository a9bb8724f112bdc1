/*
 * Checks the block maskers, which turn 64 bytes into one word of bits per kind of byte, against
 * plain byte-by-byte definitions and against one another. For single blocks, each byte value is
 * set at each place over a known background, then random blocks compare the forms of a function.
 * For whole strings, Masked builds the BlockMasks and SetBits turns one field back into offsets,
 * compared with lists written by hand or worked out byte by byte. The last tests query such masks
 * through NextMasked, MasksOfRange and BitsAt. The random generators have fixed seeds, so a
 * failing round comes back on the next run.
 */
#include "extractor/byte_masks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "extractor/cell_markers.h"
#include "extractor/leading_codes.h"

namespace extractor {
namespace {

// The kinds of one byte, by their definitions.
ByteKinds KindsOfByte(unsigned char c) {
  // Each comparison gives 0 or 1, so a kind sits in bit 0 and the caller can shift it to the
  // byte's place. One byte may be of several kinds: 0xDC is an end byte and, being at least 0x80,
  // marked as well.
  ByteKinds kinds;
  kinds.endBytes = c == static_cast<unsigned char>(CELL_END_BYTE);
  kinds.zeros = c == 0;
  kinds.marked = c < MARKED_BELOW || c >= 0x80;
  kinds.backslashes = c == '\\';
  return kinds;
}

// Uses EXPECT rather than ASSERT, so one call reports all the kinds that differ; `what` tells
// which byte, place and form failed.
void ExpectSameKinds(const ByteKinds& actual, const ByteKinds& expected, const std::string& what) {
  EXPECT_EQ(actual.endBytes, expected.endBytes) << what;
  EXPECT_EQ(actual.zeros, expected.zeros) << what;
  EXPECT_EQ(actual.marked, expected.marked) << what;
  EXPECT_EQ(actual.backslashes, expected.backslashes) << what;
}

// Every byte value at every place of a block, in every way of masking.
TEST(MaskBlockTest, EveryByteAtEveryPlace) {
  for (unsigned value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < MASK_BLOCK_BYTES; ++at) {
      // The expected words have no bit but the one at `at`, so the filler must be a byte of none
      // of the four kinds.
      std::string block(MASK_BLOCK_BYTES, 'x');
      block[at] = static_cast<char>(value);
      ByteKinds expected;
      const ByteKinds one = KindsOfByte(static_cast<unsigned char>(value));
      expected.endBytes = one.endBytes << at;
      expected.zeros = one.zeros << at;
      expected.marked = one.marked << at;
      expected.backslashes = one.backslashes << at;
      const std::string what = "byte " + std::to_string(value) + " at " + std::to_string(at);
      ExpectSameKinds(MaskBlock(block.data()), expected, what);
      ExpectSameKinds(MaskBlockPortable(block.data()), expected, what + " (portable)");
      ExpectSameKinds(MaskBlockWide(block.data()), expected, what + " (wide)");
    }
  }
}

TEST(MaskBlockTest, RandomBlocksAgree) {
  // Random blocks mix kinds in neighbouring bytes, which the uniform filler above can't do.
  // Nothing here refers to the definitions: the portable form is the common reference for the
  // other two.
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::string block(MASK_BLOCK_BYTES, '\0');
    for (char& c : block) c = static_cast<char>(random());
    ExpectSameKinds(MaskBlockPortable(block.data()), MaskBlock(block.data()), "random block");
    ExpectSameKinds(MaskBlockPortable(block.data()), MaskBlockWide(block.data()), "wide");
  }
}

// Every byte value at every place, and random blocks, against IsCodeLead, in both ways.
TEST(CodeLeadBitsTest, EveryByteAtEveryPlaceAndRandomBlocks) {
  for (unsigned value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < MASK_BLOCK_BYTES; ++at) {
      std::string block(MASK_BLOCK_BYTES, '\xD0');  // a lead everywhere else
      block[at] = static_cast<char>(value);
      // With leads all around, a wrong answer for one byte shows as a cleared or a set bit among
      // ones. For at = 3 and a byte that is no lead, the expected word is ~8; for a lead it is all
      // ones.
      const std::uint64_t others = ~(std::uint64_t{1} << at);
      const std::uint64_t expected =
          others | (std::uint64_t{IsCodeLead(static_cast<char>(value))} << at);
      const std::string what = "byte " + std::to_string(value) + " at " + std::to_string(at);
      EXPECT_EQ(CodeLeadBits(block.data()), expected) << what;
      EXPECT_EQ(CodeLeadBitsPortable(block.data()), expected) << what << " (portable)";
    }
  }
  std::mt19937 random(12);
  for (int round = 0; round < 2000; ++round) {
    std::string block(MASK_BLOCK_BYTES, '\0');
    for (char& c : block) c = static_cast<char>(random());
    EXPECT_EQ(CodeLeadBitsPortable(block.data()), CodeLeadBits(block.data()));
  }
}

// The overload for the kinds used in cleaning; the argument type picks it, so both families of
// tests share one name.
void ExpectSameKinds(const CleaningKinds& actual, const CleaningKinds& expected,
                     const std::string& what) {
  EXPECT_EQ(actual.lineFeeds, expected.lineFeeds) << what;
  EXPECT_EQ(actual.converted, expected.converted) << what;
  EXPECT_EQ(actual.codes, expected.codes) << what;
  EXPECT_EQ(actual.cuts, expected.cuts) << what;
}

// Every byte value at every place (the others of a kind each too, so that a byte taken into
// a kind not its own shows), and random blocks, in both ways.
TEST(CleaningBlockTest, EveryByteAtEveryPlaceAndRandomBlocks) {
  struct Case {
    unsigned char byte;
    CleaningKinds kinds;  // of the byte, as bit 0
  };
  // The kinds are in the order lineFeeds, converted, codes, cuts. A line feed is in two of them,
  // 0x0A giving {1, 1, 0, 0}, while the other bytes listed are in one each. A byte value not
  // listed is expected to be of no kind, so a new kind of byte needs a row here.
  const Case kinds[] = {{0x0A, {1, 1, 0, 0}}, {0x0D, {0, 1, 0, 0}}, {0x83, {0, 1, 0, 0}},
                        {0x90, {0, 1, 0, 0}}, {0xA9, {0, 1, 0, 0}}, {0xAA, {0, 1, 0, 0}},
                        {0xDE, {0, 1, 0, 0}}, {0xC1, {0, 0, 1, 0}}, {0xC2, {0, 0, 1, 0}},
                        {0xC3, {0, 0, 1, 0}}, {0xC4, {0, 0, 1, 0}}, {0xC5, {0, 0, 1, 0}},
                        {0xC6, {0, 0, 1, 0}}, {0xD4, {0, 0, 0, 1}}};
  for (const char background : {'x', '\xC1', '\x0A', '\xD4', '\xDE', '\0'}) {
    // A background that isn't in the table, such as 'x' or '\0', leaves this as constructed, so
    // the test needs a new CleaningKinds to hold zeros. The same goes for `one` below.
    CleaningKinds all;  // of a block of `background` bytes
    for (const Case& known : kinds) {
      if (known.byte == static_cast<unsigned char>(background)) {
        // Multiplying spreads bit 0 over the word: 1 * ~0ull is all ones, 0 * ~0ull is zero.
        all = {known.kinds.lineFeeds * ~0ull, known.kinds.converted * ~0ull,
               known.kinds.codes * ~0ull, known.kinds.cuts * ~0ull};
      }
    }
    for (unsigned value = 0; value < 256; ++value) {
      CleaningKinds one;
      for (const Case& known : kinds) {
        if (known.byte == value) one = known.kinds;
      }
      for (std::size_t at = 0; at < MASK_BLOCK_BYTES; ++at) {
        std::string block(MASK_BLOCK_BYTES, background);
        block[at] = static_cast<char>(value);
        const std::uint64_t bit = std::uint64_t{1} << at;
        // Takes the background's word, clears the bit of the changed byte and puts that byte's own
        // bit there. With a background of 0xC1 and 0x0A at 5, codes is all ones but for bit 5, and
        // lineFeeds is bit 5 alone.
        const auto place = [&](std::uint64_t others, std::uint64_t mine) {
          return (others & ~bit) | (mine << at);
        };
        const CleaningKinds expected{place(all.lineFeeds, one.lineFeeds),
                                     place(all.converted, one.converted),
                                     place(all.codes, one.codes), place(all.cuts, one.cuts)};
        const std::string what = "byte " + std::to_string(value) + " at " + std::to_string(at);
        ExpectSameKinds(CleaningBlock(block.data()), expected, what);
        ExpectSameKinds(CleaningBlockPortable(block.data()), expected, what + " (portable)");
      }
    }
  }
  std::mt19937 random(13);
  for (int round = 0; round < 2000; ++round) {
    std::string block(MASK_BLOCK_BYTES, '\0');
    for (char& c : block) c = static_cast<char>(random());
    ExpectSameKinds(CleaningBlock(block.data()), CleaningBlockPortable(block.data()), "random");
  }
}

// Masks of `bytes`, with room for the clear block after them.
std::vector<BlockMasks> Masked(const std::string& bytes) {
  // Rounds up to whole blocks and adds one: 65 bytes give 2 + 1 masks, no bytes give 1. The masks
  // start with all bits set, so a bit that MaskBytes fails to write shows up as a wrong offset
  // instead of passing for a clear one.
  std::vector<BlockMasks> masks((bytes.size() + MASK_BLOCK_BYTES - 1) / MASK_BLOCK_BYTES + 1,
                                BlockMasks{~0ull, ~0ull, ~0ull, ~0ull});
  MaskBytes(bytes, masks);
  return masks;
}

// The offsets whose bit `field` is set.
template <std::uint64_t BlockMasks::*field>
std::vector<std::size_t> SetBits(const std::vector<BlockMasks>& masks) {
  // Goes through the spare block too, so a stray bit past the bytes is reported. The offsets come
  // out in ascending order, which lets the tests compare whole vectors.
  std::vector<std::size_t> at;
  for (std::size_t k = 0; k < masks.size(); ++k) {
    for (std::size_t bit = 0; bit < MASK_BLOCK_BYTES; ++bit) {
      if ((masks[k].*field >> bit) & 1) at.push_back(k * MASK_BLOCK_BYTES + bit);
    }
  }
  return at;
}

TEST(MaskBytesTest, MarkersEndWhereTheirZerosAre) {
  const std::string marker(CELL_START_MARKER);
  std::string nearMiss = marker;
  nearMiss[3] = '\x21';  // not a zero: still a likely end, for the scan to confirm
  std::string zeroMissing = marker;
  // Offset 5 is one of the marker's five zeros (0, 1, 2, 5 and 6). Unlike the attribute byte
  // changed above, a zero that is missing rules the end out.
  zeroMissing[5] = '\x01';
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> ends;
  };
  // Ends are offsets of the marker's last byte: after "ab" the eight bytes take 2 to 9, so the end
  // is 9. After 60 bytes the marker takes 60 to 67, with three zeros in the first block and two in
  // the next, so the zeros must carry over the block edge. Cut short, its 0xDC at 6 has too few
  // bytes before it.
  const Case cases[] = {
      {"a marker", "ab" + marker + "cd", {9}},
      {"a marker across two blocks", std::string(60, 'x') + marker, {67}},
      {"a marker ending a block", std::string(56, 'x') + marker, {63}},
      {"a marker at the start", marker, {7}},
      {"a marker cut short at the start", marker.substr(1), {}},
      {"an end byte alone", "x\xDC", {}},
      {"a likely end", nearMiss, {7}},
      {"a zero missing", zeroMissing, {}},
      {"two markers", marker + marker, {7, 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetBits<&BlockMasks::markerEnds>(Masked(c.bytes)), c.ends) << c.name;
  }
}

// Random bytes of many sizes, rich in zeros and end bytes: each block's masks are its
// portable kinds, and the marker ends those of the definition.
TEST(MaskBytesTest, RandomBytesAgreeWithThePortableKinds) {
  std::mt19937 random(13);
  // The size is given because the text holds zero bytes, which would otherwise end it. Repeats set
  // the odds: 3 in 10 are zeros and 2 in 10 end bytes, so a likely end, needing five zeros and an
  // end byte, comes up about once in 2000 offsets (0.2 * 0.3^5).
  const std::string alphabet("\0\0\0\xDC\xDC\x20\x0F\\a\x80", 10);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 700, 'x');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    const std::vector<BlockMasks> masks = Masked(bytes);
    // MaskBlockPortable is given whole blocks, so the last partial one needs bytes to read after
    // its end. The filler is of no kind and adds no bits.
    std::string padded = bytes + std::string(MASK_BLOCK_BYTES, 'x');
    for (std::size_t k = 0; k * MASK_BLOCK_BYTES < bytes.size(); ++k) {
      const ByteKinds kinds = MaskBlockPortable(padded.data() + k * MASK_BLOCK_BYTES);
      ASSERT_EQ(masks[k].endBytes, kinds.endBytes) << round << " block " << k;
      ASSERT_EQ(masks[k].marked, kinds.marked) << round << " block " << k;
      ASSERT_EQ(masks[k].backslashes, kinds.backslashes) << round << " block " << k;
    }
    std::vector<std::size_t> ends;
    // Starts at 7, the first offset with room for a whole marker, which also keeps the subtraction
    // below from wrapping.
    for (std::size_t last = CELL_START_MARKER.size() - 1; last < bytes.size(); ++last) {
      bool likely = bytes[last] == CELL_END_BYTE;
      for (std::size_t i = 0; i + 1 < CELL_START_MARKER.size(); ++i) {
        const std::size_t at = last + 1 - CELL_START_MARKER.size() + i;
        // Only the marker's zeros are compared. Its bytes 3 and 4 may hold anything, since a
        // marker end is only likely until the scan confirms it.
        if (CELL_START_MARKER[i] == '\0' && bytes[at] != '\0') likely = false;
      }
      if (likely) ends.push_back(last);
    }
    ASSERT_EQ(SetBits<&BlockMasks::markerEnds>(masks), ends) << round;
  }
}

TEST(MaskBytesTest, BitsPastTheBytesAreClear) {
  // The sizes lie on both sides of a block edge. 0xDC is an end byte and marked, so both fields
  // must have exactly the offsets below `size`, and as Masked presets all bits, those past it must
  // have been cleared.
  for (std::size_t size : {1u, 63u, 64u, 65u, 200u}) {
    const std::string bytes(size, '\xDC');
    const std::vector<BlockMasks> masks = Masked(bytes);
    std::vector<std::size_t> all(size);
    for (std::size_t i = 0; i < size; ++i) all[i] = i;
    EXPECT_EQ(SetBits<&BlockMasks::endBytes>(masks), all) << size << " bytes";
    EXPECT_EQ(SetBits<&BlockMasks::marked>(masks), all) << size << " bytes";
    EXPECT_TRUE(SetBits<&BlockMasks::backslashes>(masks).empty()) << size << " bytes";
  }
}

TEST(NextMaskedTest, FindsTheNextEndByte) {
  std::string bytes(300, 'x');
  for (std::size_t at : {5u, 63u, 64u, 200u}) bytes[at] = '\xDC';
  const std::vector<BlockMasks> masks = Masked(bytes);
  const std::size_t none = std::string_view::npos;
  struct Case {
    std::size_t from;
    std::size_t next;
  };
  // Near ones, across a block, beyond 64 bytes ahead, and none left.
  const Case cases[] = {{0, 5},     {5, 5},      {6, 63},     {64, 64},    {65, 200},
                        {100, 200}, {201, none}, {299, none}, {300, none}, {5000, none}};
  for (const Case& c : cases) {
    EXPECT_EQ(NextMasked<&BlockMasks::endBytes>(masks, c.from), c.next) << "from " << c.from;
  }
}

TEST(MasksOfRangeTest, UnionOfTheBytesBits) {
  std::string bytes(300, 'x');
  bytes[10] = '\\';
  bytes[70] = '\x01';
  bytes[250] = '\xDC';
  const std::vector<BlockMasks> masks = Masked(bytes);
  struct Case {
    std::size_t from, to;
    bool backslash, marked, end;
  };
  // Ranges are half-open: 0 to 10 leaves out the backslash at 10, and 10 to 11 is that byte alone.
  // The byte at 250 is both marked and an end.
  const Case cases[] = {
      {0, 10, false, false, false}, {10, 11, true, false, false},  {11, 70, false, false, false},
      {0, 71, true, true, false},   {60, 130, false, true, false}, {71, 250, false, false, false},
      {5, 251, true, true, true},   {250, 300, false, true, true},
  };
  for (const Case& c : cases) {
    const BlockMasks range = MasksOfRange(masks, c.from, c.to);
    const std::string what = std::to_string(c.from) + " to " + std::to_string(c.to);
    // Only whether a bit is set is compared, not which one, so these checks don't settle where in
    // the word a byte's bit lands.
    EXPECT_EQ(range.backslashes != 0, c.backslash) << what;
    EXPECT_EQ(range.marked != 0, c.marked) << what;
    EXPECT_EQ(range.endBytes != 0, c.end) << what;
  }
}

TEST(BitsAtTest, SixtyFourBitsFromAnyOffset) {
  std::string bytes(200, 'x');
  // The backslashes sit at block edges, where a window is joined from two masks. From 63 the
  // result is 3, for the bytes at 63 and 64; from 1 those two are bits 62 and 63. From 193 on the
  // window reaches offset 256, in the spare block, which must read as clear.
  bytes[0] = bytes[63] = bytes[64] = bytes[127] = bytes[199] = '\\';
  const std::vector<BlockMasks> masks = Masked(bytes);
  for (std::size_t from = 0; from < bytes.size(); ++from) {
    std::uint64_t expected = 0;
    for (std::size_t j = 0; j < 64 && from + j < bytes.size(); ++j) {
      if (bytes[from + j] == '\\') expected |= std::uint64_t{1} << j;
    }
    ASSERT_EQ(BitsAt<&BlockMasks::backslashes>(masks, from), expected) << "from " << from;
  }
  EXPECT_EQ(LowBits(1), 1u);
  // The full width is the edge case: shifting a 64-bit one by 64 is undefined in C++, so a plain
  // (1 << n) - 1 can't give it.
  EXPECT_EQ(LowBits(64), ~std::uint64_t{0});
}

}  // namespace
}  // namespace extractor
