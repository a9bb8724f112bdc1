/*
 * Shows a help of an introduction, three pages of character codes and a closing note, and then
 * ends the run. ShowCodeTable only decides where the table rows go: to the console when that is a
 * terminal, otherwise to /dev/tty, or nowhere if that cannot be opened. ShowCodeTableOn does the
 * rest, sending texts, headings and prompts through the console and painting the rows at fixed
 * screen positions through the sink.
 */
#include "console/code_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "common/early_end.h"
#include "common/files.h"
#include "common/platform_services.h"
#include "common/terminal.h"
#include "console/pause_prompt.h"

namespace console {
namespace {

constexpr char kVertical = '\xB3';    // 179
constexpr char kHorizontal = '\xC4';  // 196
// Three pages of 100 cells make room for 300 codes; the 44 cells past 255 stay blank.
constexpr int kPages = 3;
constexpr int kRowsPerPage = 20;
constexpr int kCellsPerRow = 5;
constexpr int kFirstTableRow = 4;  // below the three heading lines
// Directly below the table, whose twenty rows fill screen rows 4 to 23.
constexpr int kPromptRow = 24;
constexpr int kHighestCode = 255;
// An exit status that merely has the same value as kHighestCode; the two are not interchangeable.
constexpr int kStatusUsage = 255;

constexpr std::string_view kIntroduction[] = {
    "The following table shows the hexadecimal and decimal codes for all characters",
    "in the IBM character set.  Hexadecimal codes consist of sets of two characters",
    "preceded by &H.  Decimal codes are entered as a three-digit number preceded by",
    "a backslash (\\).  For example, the code for an equal sign can be entered into",
    "this program either by &H3D or \\061.",
};

constexpr std::string_view kNote[] = {
    "  Tab                  \\009  &H09", "  Line feed            \\010  &H0A",
    "  Carriage return      \\013  &H0D", "  Page eject           \\012  &H0C",
    "  End of file          \\026  &H1A", "  Escape               \\027  &H1B",
    "  Null                 \\000  &H00", "  Space                \\032  &H20",
    "  Invisible space      \\255  &HFF",
};

// A border line: `left`, then five runs of thirteen 196 joined by `join`, then `right`.
std::string BorderLine(char left, char join, char right) {
  // Comes to 1 + 5 * 13 + 4 + 1 = 71 bytes, the length of a table row, so that the joints stand
  // over the bars.
  std::string line(1, left);
  for (int k = 0; k < kCellsPerRow; ++k) {
    if (k > 0) line += join;
    line.append(13, kHorizontal);
  }
  line += right;
  return line;
}

std::string TitleLine() {
  std::string line;
  for (int k = 0; k < kCellsPerRow; ++k) {
    // Each title is 13 characters, as wide as a cell's content; changing its length would shift
    // the bars after it.
    line += kVertical;
    line += " dec  hex ch ";
  }
  line += kVertical;
  return line;
}

// Hands bytes to the console as they stand: the table rows on a terminal standard output.
class ConsoleScreen : public common::ByteSink {
 public:
  explicit ConsoleScreen(common::Console& console) : console_(console) {}
  void Write(std::string_view bytes) override { console_.Print(bytes); }
  void Flush() override { console_.Flush(); }

 private:
  // Held by reference, so the console must outlive this sink.
  common::Console& console_;
};

// The controlling terminal opened for writing; closed when it goes.
class TerminalDevice {
 public:
  // O_NOCTTY keeps the open from giving the process a controlling terminal, and O_CLOEXEC keeps
  // the descriptor out of programs it executes. On failure `fd_` is -1.
  TerminalDevice() : fd_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}
  // Copying is barred because two owners would close the same descriptor twice.
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;
  ~TerminalDevice() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string CodeTableRow(int page, int row) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kCellsPerRow * 14 + 1);
  for (int k = 1; k <= kCellsPerRow; ++k) {
    // Codes run down the columns, 20 to a column: page 1, row 7, third cell is 100 + 40 + 7 = 147.
    int code = 100 * page + 20 * (k - 1) + row;
    text += kVertical;
    // Happens on page 2 only, for a valid page and row: row 15 holds 215, 235 and 255, then 275
    // and 295 are left blank. The 13 blanks keep the bars in line.
    if (code > kHighestCode || code < 0) {
      text.append(13, ' ');
      continue;
    }
    text += " \\";
    // The three digits are always written out, so code 7 becomes 007 and each cell keeps its
    // width.
    text += static_cast<char>('0' + code / 100);
    text += static_cast<char>('0' + code / 10 % 10);
    text += static_cast<char>('0' + code % 10);
    text += " &H";
    // High four bits first: 147 is 93h, giving '9' and then '3'.
    text += kHex[code >> 4];
    text += kHex[code & 15];
    text += ' ';
    // The raw byte, 00h and controls included; making it visible is left to whatever writes the
    // row.
    text += static_cast<char>(code);
    text += ' ';
  }
  text += kVertical;
  return text;
}

void ShowCodeTableOn(common::Console& console, common::Keyboard& keyboard, common::ByteSink* screen,
                     common::ConsoleMode screenMode) {
  // Puts the standard character shapes back over any logo glyphs; inert without a video BIOS.
  common::RegisterSet registers;
  registers.ax = 0x1104;
  registers.bx = 0x0000;
  common::CallVideoInterrupt(registers, registers);

  for (std::string_view line : kIntroduction) console.PrintLine(line);
  console.PrintLine();
  PausePrompt(console, keyboard, "--more--  The three-part table follows", true);

  const std::string top = BorderLine('\xDA', '\xC2', '\xBF');
  const std::string titles = TitleLine();
  const std::string rule = BorderLine('\xC3', '\xC5', '\xB4');
  for (int page = 0; page < kPages; ++page) {
    for (const std::string* line : {&top, &titles, &rule}) {
      console.PrintData(*line);
      console.EndLine();
    }
    // The headings above are printed even without a screen, so redirected output holds them with
    // no rows beneath.
    if (screen != nullptr) {
      for (int row = 0; row < kRowsPerPage; ++row)
        common::FastWrite(*screen, screenMode, CodeTableRow(page, row), row + kFirstTableRow, 1, 0,
                          1);
      // Sends the page out before the pause, so that the reader is not asked to go on while rows
      // are still held back.
      screen->Flush();
    }
    // The rows are placed by position and do not carry the console's cursor along, so it has to be
    // moved below them before the prompt.
    console.MoveCursor(kPromptRow, 1);
    PausePrompt(console, keyboard, "--more-- ", true);
  }

  console.PrintLine("Note:  Special codes:");
  console.PrintLine();
  for (std::string_view line : kNote) console.PrintLine(line);
  console.Flush();
  common::EndRun(kStatusUsage);
}

void ShowCodeTable(common::Console& console, common::Keyboard& keyboard) {
  if (console.IsTerminal()) {
    ConsoleScreen screen(console);
    ShowCodeTableOn(console, keyboard, &screen, console.Mode());
  }
  // Redirected: the rows still go to the terminal when there is one, and nowhere otherwise.
  TerminalDevice device;
  // ShowCodeTableOn does not return, so the code below runs only with an open descriptor; the same
  // holds for the terminal case above.
  if (device.Fd() < 0) ShowCodeTableOn(console, keyboard, nullptr, console.Mode());
  common::FdWriter tty(device.Fd(), "/dev/tty");
  // Built by hand because console.Mode() describes the redirected output, not the terminal that
  // receives the rows.
  common::ConsoleMode mode;
  mode.terminal = true;
  mode.utf8 = common::LocaleIsUtf8();
  ShowCodeTableOn(console, keyboard, &tty, mode);
}

}  // namespace console
