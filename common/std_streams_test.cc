/*
 * Checks how input names are sorted into regular files, streams and missing ones, when output
 * counts as going to standard output, and how table bytes turn into terminal text. The
 * classification cases need real file system entries, so they are made first and a table of names
 * is then run over them. The other tests only pass strings and compare results.
 */
#include "common/std_streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/test_dir.h"

namespace common {
namespace {

TEST(ClassifyInputTest, StreamsAreReadDirectoriesAreNot) {
  TestDir dir;
  dir.WriteFile("plain.txt", "a\n");
  dir.MakeDir("folder");
  ASSERT_EQ(::mkfifo(dir.Join("fifo").c_str(), 0600), 0);
  // The links show that the target decides the kind, not the ".txt" name: a device gives STREAM, a
  // directory MISSING.
  ASSERT_EQ(::symlink("/dev/null", dir.Join("null.txt").c_str()), 0);
  ASSERT_EQ(::symlink("folder", dir.Join("folder.txt").c_str()), 0);
  struct Case {
    std::string name;
    InputKind kind;
  } cases[] = {
      {dir.Join("plain.txt"), InputKind::REGULAR},
      {dir.Join("fifo"), InputKind::STREAM},
      {"/dev/null", InputKind::STREAM},
      {dir.Join("null.txt"), InputKind::STREAM},
      {dir.Join("folder"), InputKind::MISSING},
      {dir.Join("folder.txt"), InputKind::MISSING},
      {dir.Join("gone"), InputKind::MISSING},
      {dir.Join("fif?"), InputKind::MISSING},
      {"", InputKind::MISSING},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyInput(c.name), c.kind) << c.name;
}

TEST(WritesStandardOutputTest, DashOutputOrDashInputWithoutOutput) {
  EXPECT_TRUE(WritesStandardOutput("in.txt", "-"));
  EXPECT_TRUE(WritesStandardOutput("-", ""));
  EXPECT_TRUE(WritesStandardOutput("-", "-"));
  EXPECT_FALSE(WritesStandardOutput("-", "out.tab"));
  EXPECT_FALSE(WritesStandardOutput("in.txt", ""));
  EXPECT_EQ(ShownInputName("-"), "standard input");
  EXPECT_EQ(ShownOutputName("-"), "standard output");
  EXPECT_EQ(ShownOutputName("/a/-"), "/a/-");
}

TEST(TerminalTableTextTest, GlyphsWithLineEndsAndEjectKept) {
  // The 01h lies between two box bytes, so it checks a control byte that is converted, unlike CR,
  // LF and FF.
  const std::string table = "\xC9\xCD\xBB\r\n\x0C\r\n\xBA\x01\xBA";
  EXPECT_EQ(TerminalTableText(table, ConsoleMode{true, true}),
            "\u2554\u2550\u2557\r\n\x0C\r\n\u2551\u263A\u2551");
  // Without UTF-8 the console shows control bytes as ".", the rest as it is.
  EXPECT_EQ(TerminalTableText(table, ConsoleMode{true, false}),
            "\xC9\xCD\xBB\r\n\x0C\r\n\xBA.\xBA");
}

}  // namespace
}  // namespace common
