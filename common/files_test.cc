/*
 * Checks line cutting, byte reads, seeks and error messages of the file classes on files in a
 * temporary directory. One table of line cases runs through both the in-memory and the file
 * source, and a large generated text is then read from a file while the in-memory source supplies
 * the expected result. Texts on both sides of the 4 MiB read-ahead limit take the file source
 * through its different refill paths. Failures arrive as a thrown RunEnd, which a helper catches
 * so that status and message can be compared.
 */
#include "common/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/early_end.h"
#include "common/test_dir.h"

namespace common {
namespace {

using namespace std::string_literals;

// The line starts out non-empty so that a source appending to it, rather than replacing it, would
// show in the first result.
std::vector<std::string> AllLines(LineSource& source) {
  std::vector<std::string> lines;
  std::string line = "stale";
  while (source.ReadLine(line)) lines.push_back(line);
  return lines;
}

// Runs `body` and returns the RunEnd it throws; fails the test when none comes.
template <typename Body>
RunEnd CatchRunEnd(Body body) {
  try {
    body();
  } catch (const RunEnd& end) {
    return end;
  }
  // ADD_FAILURE does not stop the test, so a default RunEnd is returned and the caller's own
  // checks still run.
  ADD_FAILURE() << "no RunEnd";
  return {};
}

struct LineCase {
  std::string text;
  std::vector<std::string> lines;
};

// Only the CR directly before an LF goes: in "a\r\r\n" the LF is at 3, the line stops at 2 and
// "a\r" remains. The s suffix keeps the bytes after a NUL, and "\x1a" stands apart from "after"
// because the hex escape would take in the "a".
const LineCase kLineCases[] = {
    {"", {}},
    {"a\nb\n", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\rb\n", {"a\rb"}},
    {"a\r\r\n", {"a\r"}},
    {"last", {"last"}},
    {"last\r", {"last\r"}},
    {"\n\n\nx", {"", "", "", "x"}},
    {"\r\n", {""}},
    {"a\0b\n\x0c\n"s, {"a\0b"s, "\x0c"}},
    {"\x1a"
     "after\n",
     {"\x1a"
      "after"}},
};

TEST(LineSourceTest, StringLinesEndAtLfWithOneCrDropped) {
  for (const LineCase& c : kLineCases) {
    StringLineSource source(c.text);
    EXPECT_EQ(AllLines(source), c.lines) << c.text;
  }
}

TEST(LineSourceTest, FileLinesEndAtLfWithOneCrDropped) {
  TestDir dir;
  for (const LineCase& c : kLineCases) {
    std::string path = dir.WriteFile("in.txt", c.text);
    InputFile in;
    in.Open(path, "in.txt");
    EXPECT_EQ(in.Size(), c.text.size());
    EXPECT_EQ(AllLines(in), c.lines) << c.text;
    in.Close();
  }
}

TEST(InputFileTest, CrAndLfAcrossABufferBoundary) {
  TestDir dir;
  // The sizes lie around 64 KiB and the 256 KiB read buffer. With 262143 the CR is the last byte
  // that fits the first buffer and the LF comes with the next fill; with 262144 the CR itself is
  // the first byte of that fill.
  for (size_t size : {65535u, 65536u, 65537u, 131071u, 262143u, 262144u, 262145u}) {
    std::string first(size, 'x');
    std::string path = dir.WriteFile("in.txt", first + "\r\nnext\r\n" + first + "\r");
    InputFile in;
    in.Open(path, "in.txt");
    std::vector<std::string> lines = AllLines(in);
    ASSERT_EQ(lines.size(), 3u) << size;
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "next");
    EXPECT_EQ(lines[2], first + "\r");
  }
}

// A text of lines of every length up to a few 64-byte windows, CR LF and LF ends, "<" and
// "/" at line starts and inside lines, lines of about 16 KiB and one longer than the read
// buffer, over several refills; from 4 MiB on, a file may be read ahead on a thread.
std::string MixedLines(size_t atLeast = 700 * 1024) {
  std::string text;
  for (int i = 0; text.size() < atLeast; ++i) {
    // 7 and 131 share no factor, so 131 successive values of i give each length from 0 to 130
    // once.
    const size_t size = static_cast<size_t>(i * 7 % 131);
    std::string line(size, static_cast<char>('a' + i % 26));
    if (size > 3 && i % 5 == 0) line[size / 2] = '<';
    if (size > 3 && i % 7 == 0) line[size / 3] = '/';
    if (size > 0 && i % 3 == 0) line[0] = i % 2 == 0 ? '<' : '/';
    // Here a search for "<" or "/" meets hundreds of thousands of hits that are not line starts,
    // each to be rejected by the byte before it.
    if (i == 4000) line = "x" + std::string(300 * 1024, '<') + "/";
    if (i == 4001) line = "<" + std::string(300 * 1024, 'y');
    // These lengths fall on both sides of the 16384 bytes of front room: i = 8999 gives 16383 and
    // i = 17999 gives 16423. An unread end that outgrows the room is copied the slow way. The 700
    // KiB text ends before i gets this far.
    if (i % 9000 == 8999) line = std::string(16 * 1024 - 40 + static_cast<size_t>(i % 80), 'z');
    text += line;
    text += i % 4 == 0 ? "\r\n" : "\n";
  }
  return text + "/last";
}

TEST(InputFileTest, LineViewsAndLineStartSearchesMatchTheStringSource) {
  TestDir dir;
  for (const size_t size : {size_t{700} << 10, size_t{5} << 20}) {
    const std::string text = MixedLines(size);
    const std::string path = dir.WriteFile("mixed.txt", text);
    // Read-ahead is allowed after Open because opening clears the permission.
    const auto open = [&path](InputFile& in) {
      in.Open(path, "mixed.txt");
      in.AllowReadAhead();
    };
    {
      InputFile in;
      open(in);
      StringLineSource expected(text);
      std::string_view got;
      std::string_view want;
      while (expected.ReadLineView(want)) {
        ASSERT_TRUE(in.ReadLineView(got));
        ASSERT_EQ(got, want);
      }
      EXPECT_FALSE(in.ReadLineView(got));
    }
    // The block search of the file against the line-by-line default of the string source.
    for (std::string_view firstBytes : {"</", "<", "/", "a/<"}) {
      InputFile in;
      open(in);
      StringLineSource expected(text);
      std::string_view got;
      std::string_view want;
      size_t count = 0;
      while (expected.ReadLineStartingWith(firstBytes, want)) {
        ASSERT_TRUE(in.ReadLineStartingWith(firstBytes, got)) << firstBytes << " " << count;
        ASSERT_EQ(got, want) << firstBytes << " " << count;
        ++count;
      }
      EXPECT_FALSE(in.ReadLineStartingWith(firstBytes, got));
      // Guards against a comparison that passes because hardly a line matched.
      EXPECT_GT(count, 500u);
    }
    // Bytes read after some lines are the rest of the file.
    InputFile in;
    open(in);
    std::string_view line;
    size_t pos = 0;
    std::string_view want;
    // Stops with bytes still buffered, so the reads below must first hand those out and then go on
    // in the file; pos follows the same lines in the text.
    for (int i = 0; i < 3000; ++i) {
      ASSERT_TRUE(in.ReadLineView(line));
      ASSERT_TRUE(NextLine(text, pos, want));
    }
    std::string rest;
    while (in.Read(rest, 100000) > 0) {
    }
    // EXPECT_TRUE on the comparison keeps megabytes of text out of a failure message.
    EXPECT_TRUE(rest == text.substr(pos)) << size;
  }
}

TEST(InputFileTest, ReadsAHugeSingleLineQuickly) {
  TestDir dir;
  const std::string big(20 * 1024 * 1024, 'q');
  std::string path = dir.WriteFile("big.txt", big + "\nend");
  auto start = std::chrono::steady_clock::now();
  InputFile in;
  in.Open(path, "big.txt");
  in.AllowReadAhead();
  std::string line;
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line.size(), big.size());
  EXPECT_TRUE(line == big);
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, "end");
  EXPECT_FALSE(in.ReadLine(line));
  // The limit holds because the buffer doubles and the search resumes where it stopped. Searching
  // from the line's start after each of some 80 blocks of 256 KiB would pass over about 800 MiB.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Closed or opened again in the middle of a file read ahead, it stops its reader first.
TEST(InputFileTest, ClosesWhileReadingAhead) {
  TestDir dir;
  const std::string path = dir.WriteFile("big.txt", MixedLines(size_t{5} << 20));
  InputFile in;
  std::string_view line;
  // From the second round on, Open finds the file still open with most of it unread, and has to
  // close it first.
  for (int round = 0; round < 3; ++round) {
    in.Open(path, "big.txt");
    in.AllowReadAhead();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(in.ReadLineView(line));
  }
  in.Close();
  EXPECT_FALSE(in.IsOpen());
}

// Reads at offsets leave the line reading alone; a seek goes on with the lines from the
// offset, also in the middle of reading ahead; the offset of the next line is known.
TEST(InputFileTest, ReadsAtOffsetsAndSeeks) {
  TestDir dir;
  const std::string text = MixedLines(size_t{5} << 20);
  const std::string path = dir.WriteFile("big.txt", text);
  InputFile in;
  in.Open(path, "big.txt");
  in.AllowReadAhead();
  std::string_view line;
  ASSERT_TRUE(in.ReadLineView(line));
  std::string bytes(100, '?');
  EXPECT_EQ(in.ReadAt(1000, bytes.data(), 100), 100u);
  EXPECT_EQ(bytes, text.substr(1000, 100));
  // Only 10 bytes are left at this offset, so the count comes back short instead of failing.
  EXPECT_EQ(in.ReadAt(text.size() - 10, bytes.data(), 100), 10u);
  EXPECT_EQ(bytes.substr(0, 10), text.substr(text.size() - 10));
  size_t pos = 0;
  std::string_view want;
  ASSERT_TRUE(NextLine(text, pos, want));
  // The second call matches the second line of the file, which must follow the first as if no
  // ReadAt had come between.
  ASSERT_TRUE(NextLine(text, pos, want));
  ASSERT_TRUE(in.ReadLineView(line));
  EXPECT_EQ(line, want);
  // The middle offset may cut a line, and both sides then begin with its remainder. The text's
  // size comes last: it yields no line, which leaves the input at its end for the final check.
  for (const size_t offset : {text.size() / 2, size_t{0}, text.size()}) {
    in.Seek(offset);
    pos = offset;
    for (int i = 0; i < 2000 && NextLine(text, pos, want); ++i) {
      ASSERT_TRUE(in.ReadLineView(line)) << offset;
      ASSERT_EQ(line, want) << offset;
      ASSERT_EQ(in.NextOffset(), pos) << offset;
    }
  }
  EXPECT_FALSE(in.ReadLineView(line));
}

TEST(InputFileTest, ReadsBytesAfterLines) {
  TestDir dir;
  std::string path = dir.WriteFile("in.bin", "head\n\0\x01\x02\xff tail"s);
  InputFile in;
  in.Open(path, "in.bin");
  std::string line;
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, "head");
  std::string bytes;
  EXPECT_EQ(in.Read(bytes, 3), 3u);
  // Nine bytes follow the LF; three are taken, so six remain, and Read appends them to the earlier
  // three.
  EXPECT_EQ(in.Read(bytes, 100), 6u);
  EXPECT_EQ(bytes, "\0\x01\x02\xff tail"s);
  EXPECT_EQ(in.Read(bytes, 100), 0u);
}

TEST(InputFileTest, FailuresNameTheFile) {
  TestDir dir;
  RunEnd missing = CatchRunEnd([&] {
    InputFile in;
    in.Open(dir.Join("none.txt"), "NONE.TXT");
  });
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.message, "Cannot open NONE.TXT: No such file or directory");

  RunEnd directory = CatchRunEnd([&] {
    InputFile in;
    // Opening a folder for reading succeeds; the error comes only with the first read.
    in.Open(dir.Path(), "the folder");
    std::string line;
    in.ReadLine(line);
  });
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.message, "Cannot read the folder: Is a directory");
}

TEST(OutputFileTest, WritesBytesExactly) {
  TestDir dir;
  std::string path = dir.Join("out.tab");
  dir.WriteFile("out.tab", "old content that must go");
  OutputFile out;
  out.Create(path, "out.tab");
  EXPECT_TRUE(out.IsOpen());
  EXPECT_EQ(out.Path(), path);
  WriteCrLfLine(out, "\xc9\xcd\xbb");
  WriteCrLfLine(out, "\x0c");
  out.Write("\0"s);
  // Larger than the 64 KiB write buffer, so it is written directly, after the few bytes already
  // buffered have been flushed to keep the order.
  out.Write(std::string(200000, 'z'));
  out.Close();
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(ReadWholeFile(path), "\xc9\xcd\xbb\r\n\x0c\r\n\0"s + std::string(200000, 'z'));
}

TEST(OutputFileTest, DiskFullThroughALinkIsACannotWrite) {
  TestDir dir;
  const std::string link = dir.Join("full.tab");
  std::filesystem::create_symlink("/dev/full", link);
  // Ten bytes stay in the buffer and fail only when Close flushes them, while 300000 bytes fail
  // inside Write; both must give the same message.
  for (size_t size : {10u, 300000u}) {
    RunEnd end = CatchRunEnd([&] {
      OutputFile out;
      out.Create(link, link);
      out.Write(std::string(size, 'x'));
      out.Close();
    });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.message, "Cannot write " + link + ": No space left on device");
    EXPECT_FALSE(end.toStderr);
  }
  // Only the link was ever a removal target.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(OutputFileTest, CreateInAMissingFolderIsACannotCreate) {
  TestDir dir;
  RunEnd end = CatchRunEnd([&] {
    OutputFile out;
    out.Create(dir.Join("none/out.tab"), "NONE/OUT.TAB");
  });
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.message, "Cannot create NONE/OUT.TAB: No such file or directory");
}

TEST(OutputFileTest, WhatWasWrittenStaysAfterAnEarlyEnd) {
  TestDir dir;
  const std::string path = dir.Join("part.tab");
  try {
    // Declared inside the try block so that unwinding destroys it before the file is read back;
    // its destructor writes out the buffered line.
    OutputFile out;
    out.Create(path, "part.tab");
    WriteCrLfLine(out, "kept");
    EndRun(253);
  } catch (const RunEnd&) {
  }
  EXPECT_EQ(ReadWholeFile(path), "kept\r\n");
}

}  // namespace
}  // namespace common
