/*
 * Checks the operating-system and screen helpers against real files, a real working directory and
 * in-memory sinks. Several tests walk a table of inputs with the results wanted. Names are
 * resolved inside a TestDir, and screen output is compared byte for byte through StringSink, so no
 * terminal is needed. The working-directory test alters state of the whole process and has to put
 * it back.
 */
#include "common/platform_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "common/test_dir.h"

namespace common {
namespace {

using namespace std::string_literals;

struct ExistsCase {
  std::string name;  // "@" stands for the test folder
  bool file;
  bool directory;
};

TEST(ExistsTest, TellsRegularFilesFromEverythingElse) {
  TestDir dir;
  dir.WriteFile("plain.txt", "data");
  dir.WriteFile("empty", "");
  // This file does exist, so the false expected for "@/star*" comes from the wildcard rule of
  // FileExists and not from a missing file.
  dir.WriteFile("star*", "x");
  dir.MakeDir("sub");
  // DirectoryExists has no wildcard rule, so this one must be found under its odd name.
  dir.MakeDir("what?");
  ASSERT_EQ(::mkfifo(dir.Join("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.Join("plain.txt"), dir.Join("link"));
  // stat follows links: this one is judged by its absent target and fails both tests, while "link"
  // counts as the regular file it leads to.
  std::filesystem::create_symlink(dir.Join("nowhere"), dir.Join("dangling"));
  // Two rows look like plain.txt but must fail: a trailing slash asks for a directory, and the s
  // suffix keeps the NUL in the last name, which c_str() would otherwise cut to the existing
  // "plain.txt".
  const ExistsCase cases[] = {
      {"@/plain.txt", true, false}, {"@/empty", true, false},
      {"@/link", true, false},      {"@/dangling", false, false},
      {"@/sub", false, true},       {"@/sub/", false, true},
      {"@", false, true},           {"/", false, true},
      {"@/fifo", false, false},  // must not block: a FIFO is never opened
      {"/dev/null", false, false},  {"/dev", false, true},
      {"@/missing", false, false},  {"@/plain.txt/", false, false},
      {"", false, false},           {"@/star*", false, false},
      {"@/*", false, false},        {"@/plain.tx?", false, false},
      {"@/what?", false, true},     {"@/plain.txt\0junk"s, false, false},
  };
  for (const ExistsCase& c : cases) {
    std::string name;
    // Built byte by byte, so that an embedded NUL is carried into the name.
    for (char ch : c.name) name += ch == '@' ? dir.Path() : std::string(1, ch);
    EXPECT_EQ(FileExists(name), c.file) << name;
    EXPECT_EQ(DirectoryExists(name), c.directory) << name;
  }
}

TEST(CurrentDirectoryTest, GivesTheWholePathOfAnyLength) {
  TestDir dir;
  std::string deep = dir.Path();
  // Six parts of 100 letters and a slash add 606 bytes, so the 256-byte buffer in CurrentDirectory
  // has to double to 512 and then to 1024 at least.
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(100, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  std::string before = CurrentDirectory();
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.front(), '/');
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  std::string inside = CurrentDirectory("C");
  // Go back before the result is judged: the working directory belongs to the process, and later
  // tests would inherit the deep one.
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_GT(inside.size(), 600u);
  // getcwd gives a path free of symbolic links, so the expected path is resolved too.
  EXPECT_EQ(inside, std::filesystem::canonical(deep).string());
}

TEST(DrivesTest, AreInert) {
  EXPECT_EQ(CurrentDrive(), "");
  std::string before = CurrentDirectory();
  SelectDrive("A");
  EXPECT_EQ(CurrentDirectory(), before);
}

TEST(ProgramPathTest, NamesThisTestProgram) {
  std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_TRUE(FileExists(path));
}

TEST(IntToTextTest, WritesDigitsWithASignWhenNegative) {
  // Zero needs the do-while in IntToText, which writes a digit before testing for the end.
  // LLONG_MIN has no positive long long, but 0 - 2^63 in unsigned arithmetic is 2^63, whose digits
  // are right.
  const std::pair<long long, std::string> cases[] = {
      {5, "5"},
      {-12, "-12"},
      {-32768, "-32768"},
      {0, "0"},
      {32767, "32767"},
      {1234567890123LL, "1234567890123"},
      {LLONG_MAX, "9223372036854775807"},
      {LLONG_MIN, "-9223372036854775808"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(IntToText(value), text);
}

TEST(ReverseTextTest, ReversesBytesInPlace) {
  // Lengths 0 and 1 never enter the swap loop; the last row shows that the length, not a NUL,
  // bounds the reversal.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "cba"}, {"", ""}, {"a", "a"}, {"ab", "ba"}, {"a\0\xff"s, "\xff\0a"s},
  };
  for (const auto& [text, reversed] : cases) {
    std::string t = text;
    ReverseText(t);
    EXPECT_EQ(t, reversed);
  }
}

TEST(DosVersionTest, ReportsSeven) {
  // Starting minor at -1 proves that the expected 0 was written.
  int major = 0, minor = -1;
  DosVersion(major, minor);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 0);
}

TEST(StdoutRedirectedTest, IsTheNegationOfATerminal) {
  EXPECT_EQ(StdoutRedirected(), ::isatty(1) != 1);
}

TEST(SetExitCodeTest, TheLastCallsLowEightBitsStand) {
  ExitCode exit;
  EXPECT_EQ(exit.value, 0);
  SetExitCode(exit, 255);
  EXPECT_EQ(exit.value, 255);
  SetExitCode(exit, 0);
  EXPECT_EQ(exit.value, 0);
  // 0x1FD is 509; its low eight bits are 0xFD, or 253.
  SetExitCode(exit, 0x1FD);
  EXPECT_EQ(exit.value, 253);
  SetExitCode(exit, -1);
  EXPECT_EQ(exit.value, 255);
}

struct FastWriteCase {
  std::string text;
  ConsoleMode mode;
  std::string expected;
};

TEST(FastWriteTest, DrawsGlyphsAtAPlaceAndPutsTheCursorBack) {
  const ConsoleMode utf8{true, true};
  const ConsoleMode plain{true, false};
  // The literals are split after \x1b because the 7, 8 or other hex digit that follows would be
  // read as part of the escape. ESC 7 saves the cursor, ESC [3;5H goes to row 3, column 5, and ESC
  // 8 restores it. In the plain row the five bytes 01, 00, 1B, 7F and 1F become dots, while C9
  // passes unchanged. Empty text writes nothing, not even the save and restore.
  const FastWriteCase cases[] = {
      {"Hi", utf8,
       "\x1b"
       "7\x1b[3;5HHi\x1b"
       "8"},
      {"\xc9\x01\0\x1b"s, utf8,
       "\x1b"
       "7\x1b[3;5H\xe2\x95\x94\xe2\x98\xba \xe2\x86\x90\x1b"
       "8"},
      {"\xc9\x01\0\x1b\x7f\x1f "s, plain,
       "\x1b"
       "7\x1b[3;5H\xc9..... \x1b"
       "8"},
      {"", utf8, ""},
  };
  for (const FastWriteCase& c : cases) {
    StringSink screen;
    FastWrite(screen, c.mode, c.text, 3, 5, 0, 1);
    EXPECT_EQ(screen.text, c.expected);
  }
}

// For 0x8F the low four bits give 15 and the top bit adds 16, so the foreground is 31; bits 4-6
// are clear, so the background is 0.
TEST(SplitAttributeTest, GivesConsoleColours) {
  struct {
    int attribute, foreground, background;
  } const cases[] = {
      {0x8F, 31, 0}, {0x1E, 14, 1}, {0x70, 0, 7}, {0x07, 7, 0}, {0xFF, 31, 7}, {0x00, 0, 0},
  };
  for (const auto& c : cases) {
    int fg = -1, bg = -1;
    SplitAttribute(c.attribute, fg, bg);
    EXPECT_EQ(fg, c.foreground) << c.attribute;
    EXPECT_EQ(bg, c.background) << c.attribute;
  }
}

TEST(VideoTest, NoVgaAndTheInterruptReturnsItsRegisters) {
  EXPECT_FALSE(VgaPresent());
  RegisterSet in{0x1100, 2, 3, 4, 5, 6, 7, 8, 0xFFFF, 10};
  RegisterSet out;
  CallVideoInterrupt(in, out);
  EXPECT_EQ(out.ax, 0x1100);
  EXPECT_EQ(out.di, 7);
  EXPECT_EQ(out.ds, 0xFFFF);
  EXPECT_EQ(out.es, 10);
  // The same object serves as input and output, which must leave it intact.
  CallVideoInterrupt(in, in);
  EXPECT_EQ(in.bx, 2);
}

TEST(ClearToLineEndTest, ErasesOnATerminalOnly) {
  StringSink terminal;
  Console screen(terminal, ConsoleMode{true, true});
  ClearToLineEnd(screen);
  EXPECT_EQ(terminal.text, "\x1b[K");
  StringSink file;
  Console redirected(file, ConsoleMode{false, false});
  ClearToLineEnd(redirected);
  EXPECT_EQ(file.text, "");
}

}  // namespace
}  // namespace common
