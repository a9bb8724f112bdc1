// Terminal services: what standard input and output are, the locale's character set, and
// the real keyboard (non-canonical, no echo, restored on every exit path and signal).
#pragma once

#include <termios.h>

#include "common/console.h"
#include "common/keyboard.h"

namespace common {

/// True when standard input is a terminal.
bool StdinIsTerminal();
/// True when standard output is a terminal.
bool StdoutIsTerminal();
/// True when the locale's character set (LC_CTYPE from the environment) is UTF-8.
bool LocaleIsUtf8();
/// The console mode of this process's standard output.
ConsoleMode DetectConsoleMode();

/// The keyboard of a terminal: present only when standard input and output are terminals
/// and the process is in the foreground; while it lives the terminal is in non-canonical,
/// no-echo mode with ISIG kept.
class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard();
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  ~TerminalKeyboard() override;

  bool Present() const override { return present_; }
  int Poll() override;
  int Wait() override;
  /// Puts the terminal's mode back; no keyboard from now on.
  void Release() override;

 private:
  // Reads one byte if one arrives within `millis` (0: only if waiting); -1 otherwise.
  int ReadByte(int millis);

  bool present_ = false;
};

}  // namespace common
