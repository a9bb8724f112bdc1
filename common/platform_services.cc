#include "common/platform_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "common/cp437.h"

namespace common {
namespace {

// A name the kernel can take: NUL would cut it short, so such a name names nothing.
bool UsableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

bool HoldsWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

bool FileExists(std::string_view name) {
  if (!UsableName(name) || HoldsWildcard(name)) return false;
  const std::string path(name);
  // stat first: opening a FIFO or a device could block or have effects.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // O_NONBLOCK guards against the name being swapped for a FIFO after the stat.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

bool DirectoryExists(std::string_view path) {
  // stat does not expand wildcards, so "*" and "?" are ordinary here.
  if (!UsableName(path)) return false;
  struct stat st {};
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentDirectory(std::string_view /*drive*/) {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string CurrentDrive() {
  return {};
}

void SelectDrive(std::string_view /*drive*/) {}

std::string ProgramPath() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // A result that fills the buffer may have been cut: try again with more room.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string IntToText(long long value) {
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  std::string digits;
  do {
    digits += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits += '-';
  ReverseText(digits);
  return digits;
}

void ReverseText(std::string& text) {
  for (size_t i = 0, j = text.size(); i + 1 < j; ++i, --j) std::swap(text[i], text[j - 1]);
}

void DosVersion(int& major, int& minor) {
  major = 7;
  minor = 0;
}

bool StdoutRedirected() {
  return ::isatty(1) != 1;
}

void SetExitCode(ExitCode& exit, int code) {
  exit.value = code & 0xFF;
}

void FastWrite(ByteSink& screen, ConsoleMode mode, std::string_view text, int row, int column,
               int /*page*/, int /*noWait*/) {
  if (text.empty()) return;
  std::string out =
      "\x1b"
      "7\x1b[";
  out += IntToText(row);
  out += ';';
  out += IntToText(column);
  out += 'H';
  if (mode.utf8) {
    out += Cp437ToUtf8(text);
  } else {
    for (char c : text) {
      unsigned char b = static_cast<unsigned char>(c);
      out += (b < 32 || b == 127) ? '.' : c;
    }
  }
  out +=
      "\x1b"
      "8";
  screen.Write(out);
}

void SplitAttribute(int attribute, int& foreground, int& background) {
  foreground = (attribute & 0x0F) + ((attribute & 0x80) != 0 ? 16 : 0);
  background = (attribute >> 4) & 7;
}

bool VgaPresent() {
  return false;
}

void ClearToLineEnd(Console& console) {
  console.ClearToLineEnd();
}

void CallVideoInterrupt(const RegisterSet& in, RegisterSet& out) {
  out = in;
}

}  // namespace common
