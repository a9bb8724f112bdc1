/*
 * Settles what input and output names stand for when either may be a standard stream, and prepares
 * table bytes for a terminal. The name functions share IsStandardStream, and ClassifyInput starts
 * from FileExists and looks closer only at what that refuses. On the display side a ConsoleMode is
 * chosen first and TerminalTableText then applies it. No state is kept between calls.
 */
#include "common/std_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/byte_sink.h"
#include "common/platform_services.h"
#include "common/terminal.h"

namespace common {
namespace {

// These bytes lay out lines and pages, so they must reach the terminal as they are and not as
// glyphs.
bool IsLineByte(char c) {
  return c == '\r' || c == '\n' || c == '\f';
}

// The identity of one side: fstat of descriptor `fd` for "-", else stat of the name.
bool Identify(std::string_view name, int fd, struct stat& st) {
  if (IsStandardStream(name)) return ::fstat(fd, &st) == 0;
  const std::string path(name);
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool IsStandardStream(std::string_view name) {
  return name == STANDARD_STREAM;
}

std::string ShownInputName(std::string_view name) {
  return std::string(IsStandardStream(name) ? STANDARD_INPUT_NAME : name);
}

std::string ShownOutputName(std::string_view name) {
  return std::string(IsStandardStream(name) ? STANDARD_OUTPUT_NAME : name);
}

bool WritesStandardOutput(std::string_view input, std::string_view output) {
  // An empty output name follows the input: "-" with "" gives true, "a.txt" with "" gives false.
  return IsStandardStream(output) || (output.empty() && IsStandardStream(input));
}

InputKind ClassifyInput(std::string_view name) {
  if (FileExists(name)) return InputKind::REGULAR;
  if (name.empty() || name.find('\0') != std::string_view::npos ||
      name.find_first_of("*?") != std::string_view::npos) {
    return InputKind::MISSING;
  }
  const std::string path(name);
  struct stat st {};
  // A regular file that gets this far was refused by FileExists, so it counts as missing.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))
    return InputKind::MISSING;
  // access checks the permission without opening, which could block on a FIFO.
  return ::access(path.c_str(), R_OK) == 0 ? InputKind::STREAM : InputKind::MISSING;
}

bool SameStreamFile(std::string_view input, std::string_view output) {
  struct stat in {};
  struct stat out {};
  // A side that can't be identified, such as an output not yet created, is no match.
  if (!Identify(input, 0, in) || !Identify(output, 1, out)) return false;
  // Terminals and pipes shared by both sides are no file that writing could change.
  return S_ISREG(out.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

ConsoleMode StandardErrorMode() {
  ConsoleMode mode;
  mode.terminal = ::isatty(2) == 1;
  mode.utf8 = mode.terminal && LocaleIsUtf8();
  return mode;
}

std::optional<ConsoleMode> TableDisplayMode(bool utf8Text) {
  if (utf8Text || !StdoutIsTerminal()) return std::nullopt;
  return DetectConsoleMode();
}

std::string TerminalTableText(std::string_view bytes, ConsoleMode mode) {
  // Console needs a sink, but only the text returned by DisplayData is used.
  StringSink unused;
  const Console view(unused, mode);
  std::string shown;
  shown.reserve(bytes.size() + bytes.size() / 2);
  while (!bytes.empty()) {
    // For "ab\r\n" the first pass shows "ab" and copies "\r"; the second has an empty run and
    // copies "\n". Each pass removes at least one byte, so the loop ends.
    size_t run = 0;
    while (run < bytes.size() && !IsLineByte(bytes[run])) ++run;
    shown += view.DisplayData(bytes.substr(0, run));
    if (run < bytes.size()) shown += bytes[run++];
    bytes.remove_prefix(run);
  }
  return shown;
}

}  // namespace common
