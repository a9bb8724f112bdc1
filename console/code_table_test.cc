/*
 * Checks the code table from single rows up to whole runs. The row tests compare CodeTableRow with
 * cells written out by hand and then read all sixty rows back to account for every code. The run
 * tests drive ShowCodeTableOn with string sinks and a scripted keyboard, and Status turns the
 * exception that ends a run into its exit status. Console text and table rows usually go to
 * separate sinks, which shows what is sent where; one test joins them to check the order.
 */
#include "console/code_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/early_end.h"
#include "common/keyboard.h"

namespace console {
namespace {

using namespace std::string_literals;

// A std::string rather than a literal, so that the expected rows can be put together with `+`.
const std::string kBar = "\xB3";

TEST(CodeTableRowTest, BuildsFiveCellsAndAClosingBar) {
  struct Case {
    int page;
    int row;
    std::string expected;
  };
  const std::string blank(13, ' ');
  // The first row contains a 00h byte, and its `s` suffix keeps the text from ending there. The
  // two rows of page 2 cover the end of the codes: row 15 has 255 in its third cell, and row 19
  // stops after 239.
  const Case cases[] = {
      {0, 0,
       kBar + " \\000 &H00 \0 "s + kBar + " \\020 &H14 \x14 " + kBar + " \\040 &H28 ( " + kBar +
           " \\060 &H3C < " + kBar + " \\080 &H50 P " + kBar},
      {0, 1,
       kBar + " \\001 &H01 \x01 " + kBar + " \\021 &H15 \x15 " + kBar + " \\041 &H29 ) " + kBar +
           " \\061 &H3D = " + kBar + " \\081 &H51 Q " + kBar},
      {1, 7,
       kBar + " \\107 &H6B k " + kBar + " \\127 &H7F \x7F " + kBar + " \\147 &H93 \x93 " + kBar +
           " \\167 &HA7 \xA7 " + kBar + " \\187 &HBB \xBB " + kBar},
      {2, 15,
       kBar + " \\215 &HD7 \xD7 " + kBar + " \\235 &HEB \xEB " + kBar + " \\255 &HFF \xFF " + kBar +
           blank + kBar + blank + kBar},
      {2, 19,
       kBar + " \\219 &HDB \xDB " + kBar + " \\239 &HEF \xEF " + kBar + blank + kBar + blank +
           kBar + blank + kBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " row " << c.row);
    EXPECT_EQ(CodeTableRow(c.page, c.row), c.expected);
  }
}

// Reads each cell back by position: the bar is at `cell * 14`, and in the 13 bytes after it the
// decimal digits start at 2, the hex digits at 8 and the character is at 11.
TEST(CodeTableRowTest, ThePagesHoldEveryCodeOnce) {
  std::multiset<int> codes;
  int blanks = 0;
  for (int page = 0; page < 3; ++page) {
    for (int row = 0; row < 20; ++row) {
      const std::string text = CodeTableRow(page, row);
      ASSERT_EQ(text.size(), 71u);
      for (size_t cell = 0; cell < 5; ++cell) {
        const std::string content = text.substr(cell * 14 + 1, 13);
        ASSERT_EQ(text[cell * 14], '\xB3');
        // The cell of code 32 is not mistaken for an empty one, since it still carries its digits.
        if (content == std::string(13, ' ')) {
          ++blanks;
          continue;
        }
        int code = std::stoi(content.substr(2, 3));
        EXPECT_EQ(std::stoi(content.substr(8, 2), nullptr, 16), code);
        // The cast is needed where char is signed: bytes from 80h up would otherwise compare as
        // negative numbers.
        EXPECT_EQ(static_cast<unsigned char>(content[11]), code);
        codes.insert(code);
      }
      EXPECT_EQ(text.back(), '\xB3');
    }
  }
  // 256 entries in the multiset and 256 in the set mean no code appears twice; with 0 the lowest
  // and 255 the highest, none is missing either.
  EXPECT_EQ(codes.size(), 256u);
  EXPECT_EQ(std::set<int>(codes.begin(), codes.end()).size(), 256u);
  EXPECT_EQ(*codes.begin(), 0);
  EXPECT_EQ(*codes.rbegin(), 255);
  // 3 pages * 20 rows * 5 cells = 300 cells, less 256 codes.
  EXPECT_EQ(blanks, 44);
}

// Answers each pause with the next key; counts the waits.
class PauseKeys : public common::Keyboard {
 public:
  explicit PauseKeys(std::vector<int> answers) : answers_(std::move(answers)) {}
  bool Present() const override { return true; }
  int Poll() override { return common::KEY_NONE; }
  int Wait() override {
    // Past the scripted answers it keeps returning 'x', so an unexpected pause shows up as a
    // higher `waits` instead of reading beyond the vector.
    int key = waits < answers_.size() ? answers_[waits] : 'x';
    ++waits;
    return key;
  }
  size_t waits = 0;

 private:
  std::vector<int> answers_;
};

// Spelled out again instead of shared with the code, so a changed word in the help fails the
// tests. The constant of the same name there is separate, as both sit in unnamed namespaces.
const std::string kIntroduction =
    "The following table shows the hexadecimal and decimal codes for all characters\n"
    "in the IBM character set.  Hexadecimal codes consist of sets of two characters\n"
    "preceded by &H.  Decimal codes are entered as a three-digit number preceded by\n"
    "a backslash (\\).  For example, the code for an equal sign can be entered into\n"
    "this program either by &H3D or \\061.\n"
    "\n";

const std::string kNote =
    "Note:  Special codes:\n"
    "\n"
    "  Tab                  \\009  &H09\n"
    "  Line feed            \\010  &H0A\n"
    "  Carriage return      \\013  &H0D\n"
    "  Page eject           \\012  &H0C\n"
    "  End of file          \\026  &H1A\n"
    "  Escape               \\027  &H1B\n"
    "  Null                 \\000  &H00\n"
    "  Space                \\032  &H20\n"
    "  Invisible space      \\255  &HFF\n";

std::string Headings() {
  const std::string run(13, '\xC4');
  std::string top = "\xDA" + run;
  std::string titles = kBar + " dec  hex ch ";
  std::string rule = "\xC3" + run;
  // The first of the five runs is already in place, so four more are added, each led by its joint.
  for (int k = 0; k < 4; ++k) {
    top += "\xC2" + run;
    titles += kBar + " dec  hex ch ";
    rule += "\xC5" + run;
  }
  return top + "\xBF\n" + titles + kBar + "\n" + rule + "\xB4\n";
}

// Returns the status carried by the RunEnd that `run` throws. A `run` that returns normally is a
// failure, and its -1 matches none of the statuses expected here.
int Status(const std::function<void()>& run) {
  try {
    run();
  } catch (const common::RunEnd& end) {
    return end.status;
  }
  ADD_FAILURE() << "the run did not end";
  return -1;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The console is no terminal while the screen is one, as when output is redirected. The expected
// text contains no prompts: with no keyboard and no terminal the pauses leave nothing in the
// output.
TEST(ShowCodeTableTest, RedirectedWritesTheTextsAsBytesAndTheRowsToTheScreenOnly) {
  common::StringSink out;
  common::Console console(out, {false, false});
  common::StringSink screen;
  common::NoKeyboard keyboard;
  EXPECT_EQ(Status([&] { ShowCodeTableOn(console, keyboard, &screen, {true, false}); }), 255);
  EXPECT_EQ(out.text, kIntroduction + Headings() + Headings() + Headings() + kNote);

  // Rows 4 to 23 are each addressed once per page.
  for (int row = 4; row <= 23; ++row)
    EXPECT_EQ(Count(screen.text, "\x1b[" + std::to_string(row) + ";1H"), 3u) << row;
  // ESC 7 saves the cursor and ESC 8 restores it, once for each of the 3 * 20 rows. The literals
  // are split because "\x1b7" would be read as a single hex escape.
  EXPECT_EQ(Count(screen.text,
                  "\x1b"
                  "7"),
            60u);
  EXPECT_EQ(Count(screen.text,
                  "\x1b"
                  "8"),
            60u);
  // Together with the count of three for each row above, a total of 60 shows that no other row is
  // addressed.
  EXPECT_EQ(Count(screen.text, ";1H"), 60u);
  // The table includes codes 0 to 31, so their cells must have been turned into something
  // printable on the way; ESC is let through because it opens the cursor sequences.
  for (char c : screen.text) {
    unsigned char b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 32 || b == 0x1b) << "control byte " << int(b) << " reaches the screen";
  }
  EXPECT_NE(screen.text.find(" \\061 &H3D = "), std::string::npos);
}

// A null screen drops the rows alone: the console receives the same text as in the redirected run.
TEST(ShowCodeTableTest, WithoutAScreenTheRunStillShowsItsText) {
  common::StringSink out;
  common::Console console(out, {false, false});
  common::NoKeyboard keyboard;
  EXPECT_EQ(Status([&] { ShowCodeTableOn(console, keyboard, nullptr, {}); }), 255);
  EXPECT_EQ(out.text, kIntroduction + Headings() + Headings() + Headings() + kNote);
}

TEST(ShowCodeTableTest, OnATerminalEachPageIsPaintedBetweenPauses) {
  common::StringSink out;
  common::Console console(out, {true, true});
  // The rows land in the same stream, so their place among the console's texts shows.
  class SameStream : public common::ByteSink {
   public:
    explicit SameStream(common::StringSink& sink) : sink_(sink) {}
    void Write(std::string_view bytes) override { sink_.Write(bytes); }

   private:
    common::StringSink& sink_;
  } screen(out);
  // One key for the pause after the introduction and one for each of the three pages.
  PauseKeys keyboard({'a', 'b', 'c', 'd'});
  EXPECT_EQ(Status([&] { ShowCodeTableOn(console, keyboard, &screen, console.Mode()); }), 255);
  EXPECT_EQ(keyboard.waits, 4u);

  const std::string& text = out.text;
  // Ends by clearing the screen and sending the cursor home, so the three heading lines of the
  // next page take rows 1 to 3 and the table can start on row 4.
  const std::string prompt = " -- press any key, Esc to abort\x1b[0m\r\x1b[K\x1b[2J\x1b[H";
  const std::string topLine = "\xe2\x94\x8c\xe2\x94\x80";  // 218 196 as UTF-8
  // `at` only moves forward, each search starting from the previous match, so the finds below
  // prove the order of the pieces and not just their presence.
  size_t at = text.find("this program either by &H3D or \\061.\n\n");
  ASSERT_NE(at, std::string::npos);
  at = text.find("--more--  The three-part table follows" + prompt, at);
  ASSERT_NE(at, std::string::npos);
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    at = text.find(topLine, at);
    ASSERT_NE(at, std::string::npos);
    at = text.find(
        "\x1b"
        "7\x1b[4;1H\xe2\x94\x82",
        at);
    ASSERT_NE(at, std::string::npos);
    // The last table row must come before the cursor moves to row 24 for the prompt.
    at = text.find("\x1b[23;1H", at);
    ASSERT_NE(at, std::string::npos);
    at = text.find("\x1b[24;1H\x1b[0;97;40m--more-- " + prompt, at);
    ASSERT_NE(at, std::string::npos);
  }
  at = text.find("Note:", at);
  ASSERT_NE(at, std::string::npos);
  // Compares everything up to the end, so nothing may follow the note.
  EXPECT_EQ(text.substr(at), kNote);
  EXPECT_NE(text.find(" \\061 &H3D = "), std::string::npos);
  EXPECT_NE(text.find(" \\001 &H01 \xe2\x98\xba "), std::string::npos);  // shape of code 1
}

// The first key answers the introduction's pause, so Escape as the third key comes after two
// pages. The status is 0 here, unlike the 255 of a run shown to its end.
TEST(ShowCodeTableTest, EscapeAtAPauseEndsTheRunWithStatusZero) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    size_t pagesShown;
  };
  const Case cases[] = {
      {"first pause", {common::KEY_ESCAPE}, 0},
      {"after the second page", {'a', 'b', common::KEY_ESCAPE}, 2},
      {"after the last page", {'a', 'b', 'c', common::KEY_ESCAPE}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::StringSink out;
    common::Console console(out, {true, false});
    common::StringSink screen;
    PauseKeys keyboard(c.answers);
    EXPECT_EQ(Status([&] { ShowCodeTableOn(console, keyboard, &screen, console.Mode()); }), 0);
    // No pause may be reached after Escape.
    EXPECT_EQ(keyboard.waits, c.answers.size());
    // Only the last title of a line is followed by a bar and a line end, so this counts one match
    // per page.
    EXPECT_EQ(Count(out.text, "dec  hex ch " + kBar + "\n"), c.pagesShown);
    EXPECT_EQ(Count(screen.text, "\x1b[4;1H"), c.pagesShown);
    EXPECT_EQ(out.text.find("Note:"), std::string::npos);
    // The prompt's line is erased first, so the message takes its place.
    EXPECT_TRUE(out.text.ends_with("\r\x1b[KEscape pressed.  Aborting...\n"));
  }
}

}  // namespace
}  // namespace console
