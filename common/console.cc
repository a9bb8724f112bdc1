/*
 * Renders program text, names and data for one output sink, and writes ANSI sequences to it.
 * Program text goes straight to the sink, while names and data first pass through DisplayName or
 * DisplayData, which choose a form from the UTF-8 text switch and the mode. The cursor, colour and
 * clear methods test the terminal flag before writing, so callers need no test of their own.
 */
#include "common/console.h"

#include "common/cp437.h"
#include "common/text_width.h"

namespace common {
namespace {

bool IsControl(unsigned char c) {
  return c < 32 || c == 127;
}

// PC colour number (0-7) to ANSI colour number: the PC order is blue-green-red, ANSI's is
// red-green-blue.
int AnsiBase(int pc) {
  // Swaps bits 0 and 2: PC 6 (110) becomes ANSI 3 (011), while 2 and 5 map to themselves.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

}  // namespace

std::string AnsiColors(int foreground, int background) {
  // The leading 0 resets earlier attributes, so blinking or brightness from a previous call does
  // not linger.
  std::string s = "\x1b[0";
  int fg = foreground & 15;
  if (foreground >= 16) s += ";5";
  // Bright colours use the 90-97 range: 14 gives 9 and then AnsiBase(14) = 3, so 93.
  s += fg >= 8 ? ";9" : ";3";
  s += std::to_string(AnsiBase(fg));
  s += ";4";
  s += std::to_string(AnsiBase(background));
  s += 'm';
  return s;
}

std::string Console::DisplayName(std::string_view name) const {
  if (utf8Text_) return Utf8Output(name, false);
  std::string out(name);
  if (!mode_.terminal) return out;
  for (char& c : out)
    if (IsControl(static_cast<unsigned char>(c))) c = '.';
  return out;
}

std::string Console::DisplayData(std::string_view data) const {
  // Tested before the terminal flag, because UTF-8 text is mapped on redirected output too.
  if (utf8Text_) return Utf8Output(data, false);
  if (!mode_.terminal) return std::string(data);
  if (mode_.utf8) return Cp437ToUtf8(data);
  return DisplayName(data);
}

void Console::Print(std::string_view text) {
  out_.Write(text);
}

void Console::PrintName(std::string_view name) {
  if (!mode_.terminal && !utf8Text_) return out_.Write(name);
  out_.Write(DisplayName(name));
}

void Console::PrintData(std::string_view data) {
  if (!mode_.terminal && !utf8Text_) return out_.Write(data);
  out_.Write(DisplayData(data));
}

void Console::PrintLine(std::string_view text) {
  out_.Write(text);
  EndLine();
}

void Console::EndLine() {
  out_.Write("\n");
  if (mode_.terminal) out_.Flush();
}

void Console::PrintNumber(long long value) {
  std::string s = value < 0 ? "-" : " ";
  // Negated as unsigned, since the lowest long long has no positive counterpart.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  s += std::to_string(magnitude);
  s += ' ';
  out_.Write(s);
}

void Console::SetColors(int foreground, int background) {
  if (mode_.terminal) out_.Write(AnsiColors(foreground, background));
}

void Console::ResetColors() {
  if (mode_.terminal) out_.Write("\x1b[0m");
}

void Console::ClearScreen() {
  if (mode_.terminal) out_.Write("\x1b[2J\x1b[H");
}

void Console::MoveCursor(int row, int column) {
  if (mode_.terminal)
    out_.Write("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void Console::CursorToLineStart() {
  if (mode_.terminal) out_.Write("\r");
}

void Console::ClearToLineEnd() {
  if (mode_.terminal) out_.Write("\x1b[K");
}

}  // namespace common
