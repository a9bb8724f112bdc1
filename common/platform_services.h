// The operating-system and screen services both programs rely on, provided on Linux:
// file and directory tests, the current directory, the program's path, exit codes,
// redirection, number and text helpers, and the text-screen operations on a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/console.h"

namespace common {

/// True only for a regular file that can be opened for reading; false for a directory, a
/// FIFO, a device, an empty name and a name holding "*" or "?".
bool FileExists(std::string_view name);
/// True when `path` names a directory.
bool DirectoryExists(std::string_view path);
/// The current directory as an absolute path ("/" for the root); `drive` is ignored.
std::string CurrentDirectory(std::string_view drive = {});
/// There are no drives: always empty.
std::string CurrentDrive();
/// There are no drives: does nothing.
void SelectDrive(std::string_view drive);
/// The running program's absolute path (/proc/self/exe), case kept; empty when unknown.
std::string ProgramPath();
/// The decimal digits of `value`, "-" first when negative, no blanks.
std::string IntToText(long long value);
/// Reverses the bytes of `text` in place.
void ReverseText(std::string& text);
/// The version reported for the DOS-version test: 7.0 (every DOS-3 feature is present).
void DosVersion(int& major, int& minor);
/// True unless standard output is a terminal.
bool StdoutRedirected();

/// The remembered process exit code.
struct ExitCode {
  int value = 0;  ///< the low 8 bits of the last SetExitCode
};
/// Remembers the low 8 bits of `code` as the run's exit status.
void SetExitCode(ExitCode& exit, int code);

/// Writes `text` at screen row/column (from 1) of a terminal without moving the cursor:
/// the glyphs of the bytes (CP437 through `mode`), never control codes.  `page` and
/// `noWait` have no meaning on a terminal.
void FastWrite(ByteSink& screen, ConsoleMode mode, std::string_view text, int row, int column,
               int page, int noWait);
/// Splits a PC attribute byte into foreground (0-31, 16-31 blinking) and background (0-7).
void SplitAttribute(int attribute, int& foreground, int& background);
/// There is no VGA here: false.
bool VgaPresent();
/// Blanks the console row from the cursor to its end, the cursor staying.
void ClearToLineEnd(Console& console);

/// The registers of a video BIOS call.
struct RegisterSet {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0, ds = 0, es = 0;
};
/// There is no video BIOS: `out` receives the registers of `in` unchanged.
void CallVideoInterrupt(const RegisterSet& in, RegisterSet& out);

}  // namespace common
