/*
 * Checks the exact bytes a Console writes in three modes, along with the colour sequences, number
 * format and CP437 conversion beneath it. Each case prints into a string sink, so escape sequences
 * and control bytes can be compared literally.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp437.h"

namespace common {
namespace {

using namespace std::string_literals;

const ConsoleMode kUtf8Terminal{true, true};
const ConsoleMode kPlainTerminal{true, false};
const ConsoleMode kRedirected{false, false};

// One input with its two expected renderings, since names and data differ on a UTF-8 terminal.
struct ShowCase {
  ConsoleMode mode;
  std::string bytes;
  std::string name;  // as PrintName shows it
  std::string data;  // as PrintData shows it
};

TEST(ConsoleTest, DataNeverActsAsControlCodesOnATerminal) {
  // The s suffix keeps the NUL inside the string; a plain literal would end at it. The ESC
  // followed by [2J would clear the screen if it reached a terminal unchanged.
  const std::string mixed = "a\0\x01\x1b[2J\x7f\xc9\xff"s;
  const ShowCase cases[] = {
      {kUtf8Terminal, mixed, "a...[2J.\xc9\xff",
       "a \xe2\x98\xba\xe2\x86\x90[2J\xe2\x8c\x82\xe2\x95\x94\xc2\xa0"},
      {kPlainTerminal, mixed, "a...[2J.\xc9\xff", "a...[2J.\xc9\xff"},
      {kRedirected, mixed, mixed, mixed},
      {kUtf8Terminal, "\xc9\xcd\xbb", "\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
      {kUtf8Terminal, "\x1f\x0c\t\r\n", ".....",
       "\xe2\x96\xbc\xe2\x99\x80\xe2\x97\x8b\xe2\x99\xaa\xe2\x97\x99"},
  };
  for (const ShowCase& c : cases) {
    // Separate sinks keep the name and data renderings of the same bytes apart.
    StringSink nameSink, dataSink;
    Console names(nameSink, c.mode), data(dataSink, c.mode);
    names.PrintName(c.bytes);
    data.PrintData(c.bytes);
    EXPECT_EQ(nameSink.text, c.name);
    EXPECT_EQ(dataSink.text, c.data);
    EXPECT_EQ(names.DisplayName(c.bytes), c.name);
    EXPECT_EQ(data.DisplayData(c.bytes), c.data);
  }
}

TEST(ConsoleTest, RedirectedOutputGetsNoEscapeSequence) {
  StringSink sink;
  Console console(sink, kRedirected);
  EXPECT_FALSE(console.IsTerminal());
  console.ClearScreen();
  // Colours that would yield a sequence on a terminal, so an empty result here comes from the mode
  // alone.
  console.SetColors(15, 1);
  console.MoveCursor(3, 4);
  console.CursorToLineStart();
  console.ClearToLineEnd();
  console.ResetColors();
  console.PrintLine("Done.");
  EXPECT_EQ(sink.text, "Done.\n");
}

TEST(ConsoleTest, TerminalGetsAnsiSequences) {
  StringSink sink;
  Console console(sink, kUtf8Terminal);
  console.ClearScreen();
  console.MoveCursor(3, 4);
  console.SetColors(14, 1);
  console.ResetColors();
  console.CursorToLineStart();
  console.ClearToLineEnd();
  // The sequences appear in call order; colours 14 and 1 become 93 (bright, ANSI 3) and 44 (ANSI
  // 4).
  EXPECT_EQ(sink.text, "\x1b[2J\x1b[H\x1b[3;4H\x1b[0;93;44m\x1b[0m\r\x1b[K");
}

TEST(ConsoleTest, AnsiColorsFollowThePcColourNumbers) {
  // Foreground 20 is 16 + 4: the 16 adds ";5" and colour 4 maps to ANSI 1, giving 31. Background 6
  // maps to 3, giving 43.
  const std::tuple<int, int, std::string> cases[] = {
      {7, 0, "\x1b[0;37;40m"},    {0, 7, "\x1b[0;30;47m"},  {1, 4, "\x1b[0;34;41m"},
      {14, 1, "\x1b[0;93;44m"},   {15, 0, "\x1b[0;97;40m"}, {31, 0, "\x1b[0;5;97;40m"},
      {20, 6, "\x1b[0;5;31;43m"}, {6, 3, "\x1b[0;33;46m"},
  };
  for (const auto& [fg, bg, sgr] : cases) EXPECT_EQ(AnsiColors(fg, bg), sgr) << fg << "," << bg;
}

TEST(ConsoleTest, NumbersHaveASignPlaceAndATrailingBlank) {
  // The blank before 12 and 0 takes the place of the minus sign.
  const std::pair<long long, std::string> cases[] = {
      {12, " 12 "},
      {-12, "-12 "},
      {0, " 0 "},
      {-32768, "-32768 "},
  };
  for (const auto& [value, text] : cases) {
    StringSink sink;
    Console console(sink, kRedirected);
    console.PrintNumber(value);
    EXPECT_EQ(sink.text, text);
  }
}

TEST(Cp437Test, GlyphsOfTheCodePage) {
  const std::pair<unsigned char, std::string> cases[] = {
      {0x00, " "},
      {0x01, "\xe2\x98\xba"},  // ☺
      {0x0D, "\xe2\x99\xaa"},  // ♪
      {0x20, " "},
      {0x41, "A"},
      {0x7E, "~"},
      {0x7F, "\xe2\x8c\x82"},  // ⌂
      {0x80, "\xc3\x87"},      // Ç
      {0xB3, "\xe2\x94\x82"},  // │
      {0xC9, "\xe2\x95\x94"},  // ╔
      {0xDB, "\xe2\x96\x88"},  // █
      {0xE1, "\xc3\x9f"},      // ß
      {0xFE, "\xe2\x96\xa0"},  // ■
      {0xFF, "\xc2\xa0"},      // no-break space
  };
  for (const auto& [code, glyph] : cases) EXPECT_EQ(Cp437Glyph(code), glyph) << int(code);
  // Printable ASCII must map to itself, which Cp437FromCodePoint relies on when it returns low
  // code points unchanged.
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(Cp437Glyph(c), std::string(1, char(c)));
  // \0 ends at the x, so the input is four bytes, and the NUL comes out as a blank.
  EXPECT_EQ(Cp437ToUtf8("\xc9\x01\0x"s), "\xe2\x95\x94\xe2\x98\xba x");
}

TEST(ConsoleTest, Utf8TextShowsUtf8WithTheOutputMapping) {
  // Well-formed UTF-8 as it stands, other bytes as CP437 characters, controls as glyphs:
  // on a terminal or not, for names and data alike.
  const std::string bytes = "Caf\u00e9 \x82\x1b[2J\t"s;
  const std::string shown = "Caf\u00e9 \u00e9\u2190[2J\u25cb";
  for (const ConsoleMode mode : {kUtf8Terminal, kPlainTerminal, kRedirected}) {
    StringSink sink;
    Console console(sink, mode);
    console.SetUtf8Text(true);
    console.PrintName(bytes);
    console.PrintData(bytes);
    // Names and data give the same text here, unlike in the modes without UTF-8 text.
    EXPECT_EQ(sink.text, shown + shown);
  }
}

}  // namespace
}  // namespace common
