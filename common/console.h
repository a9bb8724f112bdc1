// Messages and screen operations on standard output.  On a terminal, data bytes never act
// as control codes and colours and cursor moves are ANSI; redirected, every byte goes out
// as it stands and no escape sequence is ever written.
#pragma once

#include <string>
#include <string_view>

#include "common/byte_sink.h"

namespace common {

/// How the console shows bytes that come from data.
struct ConsoleMode {
  bool terminal = false;  ///< standard output is a terminal
  bool utf8 = false;      ///< the locale's character set is UTF-8
};

/// The console of a run: standard output, or a string in tests.
class Console {
 public:
  Console(ByteSink& out, ConsoleMode mode) : out_(out), mode_(mode) {}

  /// True when standard output is a terminal (StdoutRedirected is its negation).
  bool IsTerminal() const { return mode_.terminal; }
  /// The display mode.
  ConsoleMode Mode() const { return mode_; }
  /// Under /UTF8: names and data texts are UTF-8, shown (on a terminal or not) with
  /// ill-formed bytes as their CP437 characters and controls as their CP437 glyphs.
  void SetUtf8Text(bool on) { utf8Text_ = on; }
  /// Changes the display mode (the console now writes to another stream).
  void SetMode(ConsoleMode mode) { mode_ = mode; }

  /// The program's own text, written as it stands.
  void Print(std::string_view text);
  /// A file name or a quoted argument: on a terminal, bytes 0-31 and 127 show as ".".
  void PrintName(std::string_view name);
  /// A text drawn from data: on a terminal, through the CP437 table (see DisplayData).
  void PrintData(std::string_view data);
  /// Print(text), then the line end.
  void PrintLine(std::string_view text = {});
  /// Ends the current line (and shows it at once on a terminal).
  void EndLine();
  /// A number as numbers are printed: a blank or "-", the digits, a blank (" 12 ").
  void PrintNumber(long long value);

  /// Sets PC colours (foreground 0-31, background 0-7); terminal only.
  void SetColors(int foreground, int background);
  /// Undoes colours with an SGR reset; terminal only.
  void ResetColors();
  /// Clears the screen and homes the cursor; terminal only.
  void ClearScreen();
  /// Moves the cursor to row, column (from 1); terminal only.
  void MoveCursor(int row, int column);
  /// Moves the cursor to column 1 of its row; terminal only.
  void CursorToLineStart();
  /// Blanks the row from the cursor to its end, the cursor staying; terminal only.
  void ClearToLineEnd();
  /// Pushes buffered output to the screen.
  void Flush() { out_.Flush(); }

  /// How a data text is shown on this console (UTF-8 glyphs, "." for controls, or as is).
  std::string DisplayData(std::string_view data) const;
  /// How a name is shown on this console.
  std::string DisplayName(std::string_view name) const;

 private:
  ByteSink& out_;
  ConsoleMode mode_;
  bool utf8Text_ = false;
};

/// The ANSI SGR sequence for PC colours (foreground 0-31 with 16-31 blinking, background 0-7).
std::string AnsiColors(int foreground, int background);

}  // namespace common
