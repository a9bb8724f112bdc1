/*
 * Checks the logo reader first on blocks and ELF headers built byte by byte in memory, then on
 * real files in a temporary directory. The builders at the top write the same layouts that the
 * reader parses, so a changed offset or field width there has to be changed here too. The chain
 * tests hand their bytes straight to LogoTextFromBytes, while the LoadLogo tests write a program
 * file, with or without a block file beside it, to see which of the two is read. One test reads a
 * block from the source tree, whose root BOXGRID_SOURCE_DIR must give as a string literal.
 */
#include "console/logo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace console {
namespace {

using namespace std::string_literals;

// Lowest byte first, so Le(62, 4) gives 3E 00 00 00; higher bytes that do not fit are dropped.
// `size` may be 8 at most, as a shift by 64 bits is undefined.
std::string Le(std::uint64_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

std::string Be(std::uint64_t value, int size) {
  std::string bytes = Le(value, size);
  return std::string(bytes.rbegin(), bytes.rend());
}

// A block with one glyph entry per byte of `codes`; `padding` bytes follow the text, and
// `length` (when not negative) replaces the length field.
std::string Block(const std::string& text, const std::string& codes, size_t padding = 0,
                  long long length = -1) {
  // The text length and the glyph count take one byte each, so neither may pass 255 here.
  std::string body(1, static_cast<char>(text.size()));
  body += static_cast<char>(codes.size());
  for (char code : codes) {
    body += code;
    for (int line = 0; line < 16; ++line) body += static_cast<char>(line * 17);
  }
  body += text;
  // Padding counts towards the block's length but not its text length. Only a reader that moves on
  // by the length field finds the next block.
  body.append(padding, '\xAA');
  // The length covers its own 4 bytes: text "text" with one glyph has a body of 2 + 17 + 4 = 23
  // bytes and a field of 27. Only a negative `length` means "work it out", which leaves 0 free as
  // a damaged value.
  std::uint64_t field = length < 0 ? body.size() + 4 : static_cast<std::uint64_t>(length);
  return Le(field, 4) + body;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so callers check the size.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kOwnText = " \xDD\xDE\xE0 ";

TEST(LogoBlockTest, TheShippedBlockIsTheFormattersOwn) {
  const std::string block = ReadFile(BOXGRID_SOURCE_DIR "/console/SIGLOGO.ADD");
  // 6 head bytes, 3 entries of 17 and 5 text bytes make 62. This must stop the test when it fails,
  // since the lines below index into the block.
  ASSERT_EQ(block.size(), 62u);
  EXPECT_EQ(block.substr(0, 6), Le(62, 4) + "\x05\x03");
  // Each entry starts with its character code, so the codes stand 17 bytes apart, at 6, 23 and 40,
  // and the text follows at 57.
  EXPECT_EQ(block[6], '\xDD');
  EXPECT_EQ(block[6 + 17], '\xDE');
  EXPECT_EQ(block[6 + 34], '\xE0');
  EXPECT_EQ(LogoTextFromBytes(block, 0, 1), kOwnText);
}

TEST(LogoBlockTest, ReadsTheBlockOfTheChainOrNothing) {
  const std::string own = Block(kOwnText, "\xDD\xDE\xE0");
  const std::string padded = Block("first", "\x01", 7);
  const std::string second = Block("second", "");
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t start;
    int index;
    std::string expected;
  };
  // The bad lengths sit right at the bounds. The block with text "text" and one glyph has 27
  // bytes, so 26 is too short for its own fields and 28 runs one byte past the source. Index 2
  // after a malformed first block gives nothing, because the way to the second leads through the
  // first one's length.
  const Case cases[] = {
      {"own block", own, 0, 1, kOwnText},
      {"after an image", "IMAGE"s + own, 5, 1, kOwnText},
      {"index 1 of a chain", padded + second, 0, 1, "first"},
      {"index 2 skips by the length field", padded + second, 0, 2, "second"},
      {"index 3 of a chain of 2", padded + second, 0, 3, ""},
      {"index 0 reads the first", padded + second, 0, 0, "first"},
      {"five glyphs", Block("five", "\x01\x02\x03\x04\x05"), 0, 1, "five"},
      {"text bytes kept, NUL included", Block("a\0b"s, "\x01"), 0, 1, "a\0b"s},
      {"no glyphs and no text", Block("", ""), 0, 1, ""},
      {"glyph count 6", Block("six", "\x01\x02\x03\x04\x05\x06"), 0, 1, ""},
      {"glyph count 255", Le(6 + 3, 4) + "\x03\xFF" + "abc", 0, 1, ""},
      {"length past the end", Block("text", "\x01", 0, 200), 0, 1, ""},
      {"length past the end by one", Block("text", "\x01", 0, 4 + 2 + 17 + 4 + 1), 0, 1, ""},
      {"length 2^32 - 1", Block("text", "\x01", 0, 0xFFFFFFFF), 0, 1, ""},
      {"zero length", Block("text", "\x01", 0, 0), 0, 1, ""},
      {"length below the fields", Block("text", "\x01", 0, 4 + 2 + 17 + 3), 0, 1, ""},
      {"malformed first block hides the second",
       Block("first", "\x01\x02\x03\x04\x05\x06") + second, 0, 2, ""},
      {"first block past the end hides the second", Block("first", "", 0, 1000) + second, 0, 2, ""},
      {"start past the end", own, 63, 1, ""},
      {"start at the end", own, 62, 1, ""},
      {"empty", "", 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogoTextFromBytes(c.bytes, c.start, c.index), c.expected);
  }
}

TEST(LogoBlockTest, ABlockCutShortAtAnyOffsetGivesNothing) {
  const std::string first = Block(kOwnText, "\xDD\xDE\xE0");
  const std::string chain = first + Block("second", "\x41\x42", 3);
  for (size_t size = 0; size < chain.size(); ++size) {
    SCOPED_TRACE(size);
    const std::string cut = chain.substr(0, size);
    // The first block is readable as soon as its 62 bytes are there, whatever is missing after
    // them.
    EXPECT_EQ(LogoTextFromBytes(cut, 0, 1), size < first.size() ? "" : kOwnText);
    // Losing just the 3 padding bytes is enough to refuse the second block, though its text is
    // whole: its length of 49 then exceeds what is left.
    EXPECT_EQ(LogoTextFromBytes(cut, 0, 2), "");
  }
  EXPECT_EQ(LogoTextFromBytes(chain, 0, 2), "second");
}

std::string Elf64(std::uint64_t shoff, std::uint64_t shentsize, std::uint64_t shnum,
                  bool big = false) {
  auto num = [big](std::uint64_t v, int n) { return big ? Be(v, n) : Le(v, n); };
  // The magic is split in two literals because the E of "ELF" would otherwise be taken as a
  // further digit of the \x7F escape.
  std::string h =
      "\x7F"
      "ELF"s +
      "\x02" + (big ? "\x02" : "\x01") + std::string(0x28 - 6, '\0');
  // The padding is worked out from the length so far, which puts the table's offset at 0x28, its
  // entry size at 0x3A and its entry count at 0x3C; the last two bytes fill the header to 64.
  h += num(shoff, 8);
  h += std::string(0x3A - h.size(), '\0');
  h += num(shentsize, 2) + num(shnum, 2) + std::string(2, '\0');
  return h;
}

// The 32-bit layout has a 4-byte table offset at 0x20, the entry size at 0x2E and the count at
// 0x30, 52 bytes in all; little-endian only.
std::string Elf32(std::uint64_t shoff, std::uint64_t shentsize, std::uint64_t shnum) {
  std::string h =
      "\x7F"
      "ELF\x01\x01"s +
      std::string(0x20 - 6, '\0');
  h += Le(shoff, 4);
  h += std::string(0x2E - h.size(), '\0');
  h += Le(shentsize, 2) + Le(shnum, 2) + std::string(2, '\0');
  return h;
}

TEST(ElfImageEndTest, EndsAfterTheSectionHeaderTable) {
  struct Case {
    const char* name;
    std::string header;
    bool ok;
    std::uint64_t end;
  };
  // The end is offset + size * count, as in 0x12345 + 64 * 30 = 76485. The wide offset would come
  // out as 0x80 if it were cut to 32 bits. Headers with a wrong class, byte order or magic are
  // filled to 64 bytes, so that their length is not what gets them refused.
  const Case cases[] = {
      {"ELF64", Elf64(0x12345, 64, 30), true, 0x12345 + 64 * 30},
      {"ELF64 big-endian", Elf64(0x12345, 64, 30, true), true, 0x12345 + 64 * 30},
      {"ELF64 wide offset", Elf64(0x1'0000'0000ULL, 64, 2), true, 0x1'0000'0080ULL},
      {"ELF64 largest table", Elf64(100, 0xFFFF, 0xFFFF), true, 100 + 0xFFFFULL * 0xFFFF},
      {"ELF64 offset overflows", Elf64(~0ULL - 10, 64, 1), false, 0},
      {"ELF32", Elf32(0x2000, 40, 12), true, 0x2000 + 40 * 12},
      {"ELF64 header cut short", Elf64(0x12345, 64, 30).substr(0, 63), false, 0},
      {"ELF32 header cut short", Elf32(0x2000, 40, 12).substr(0, 51), false, 0},
      {"unknown class",
       "\x7F"
       "ELF\x03\x01"s +
           std::string(58, '\0'),
       false, 0},
      {"unknown byte order",
       "\x7F"
       "ELF\x02\x00"s +
           std::string(58, '\0'),
       false, 0},
      {"not ELF", "#!/bin/sh\n"s + std::string(54, ' '), false, 0},
      {"magic only",
       "\x7F"
       "ELF",
       false, 0},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t end = 0;
    EXPECT_EQ(ElfImageEnd(c.header, end), c.ok);
    // A refused header leaves `end` unset, so the 0 in those rows is only a filler.
    if (c.ok) {
      EXPECT_EQ(end, c.end);
    }
  }
}

// A fresh directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/logo-test-XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable string. On failure the path stays
    // empty, which the tests assert against before writing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string full = path_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  std::string path_;
};

TEST(LoadLogoTest, FindsTheBlockAfterTheImageOrInTheFileBeside) {
  // An image of 64 header bytes and one 64-byte section header: it ends at 128.
  const std::string image = Elf64(64, 64, 1) + std::string(64, '\x90');
  const std::string beside = Block("beside", "\x01");
  const std::string appended = Block("appended", "\x02") + Block("chained", "");
  struct Case {
    const char* name;
    std::string program;  // the program file's bytes
    bool withBeside;      // SIGLOGO.ADD lies beside it
    int index;
    std::string expected;
  };
  // The appended chain is chosen when the image ends before the file does. With 10 bytes of a
  // block after the image, 128 < 138 selects the chain, whose length of 31 then fails, and the
  // file beside is not tried. An image cut to 100 bytes still names 128 as its end, so nothing
  // counts as appended.
  const Case cases[] = {
      {"appended block", image + appended, true, 1, "appended"},
      {"appended chain, index 2", image + appended, false, 2, "chained"},
      {"nothing appended: the file beside", image, true, 1, "beside"},
      {"nothing appended: the file beside, always its first block", image, true, 2, "beside"},
      {"damaged appended block: no fallback", image + appended.substr(0, 10), true, 1, ""},
      {"not ELF: the file beside", "#!/bin/sh\n" + appended, true, 1, "beside"},
      {"not ELF and nothing beside", "#!/bin/sh\n" + appended, false, 1, ""},
      {"nothing appended and nothing beside", image, false, 1, ""},
      {"image cut before its end: the file beside", image.substr(0, 100), true, 1, "beside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string program = dir.Write("prog", c.program);
    // The second block would show up as "more" if the index were applied to the separate file.
    if (c.withBeside) dir.Write("SIGLOGO.ADD", beside + Block("more", ""));
    EXPECT_EQ(LoadLogo("SIGLOGO.ADD", c.index, program), c.expected);
  }
}

TEST(LoadLogoTest, MissingOrUnreadableSourcesGiveNothing) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  // With no section headers the table is empty and the image ends at 64, the file's own size, so
  // each lookup goes on to the file beside.
  const std::string image = Elf64(64, 64, 0);
  const std::string program = dir.Write("prog", image);
  std::filesystem::create_directory(dir.Path() + "/SIGLOGO.ADD");
  EXPECT_EQ(LoadLogo("SIGLOGO.ADD", 1, program), "");
  EXPECT_EQ(LoadLogo("OTHER.ADD", 1, program), "");
  EXPECT_EQ(LoadLogo("SIGLOGO.ADD", 1, ""), "");
  // A name with a NUL is not opened. Having no slash, it leaves just the block file's name, looked
  // up in the working directory, where the test relies on there being none.
  EXPECT_EQ(LoadLogo("SIGLOGO.ADD", 1, "bad\0name"s), "");
  // A missing program: the file beside it is still read.
  dir.Write("OTHER.ADD", Block("other", ""));
  EXPECT_EQ(LoadLogo("OTHER.ADD", 1, dir.Path() + "/gone"), "other");
}

}  // namespace
}  // namespace console
