#include "common/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "common/process.h"

namespace common {
namespace {

// The settings to restore and the ones to set again after SIGCONT; read by handlers.
termios g_saved{};
termios g_raw{};
std::atomic<bool> g_active{false};

extern "C" void OnStop(int) {
  int saved = errno;
  if (g_active.load()) ::tcsetattr(0, TCSANOW, &g_saved);
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  errno = saved;
}

extern "C" void OnContinue(int) {
  int saved = errno;
  if (g_active.load()) ::tcsetattr(0, TCSANOW, &g_raw);
  ::signal(SIGTSTP, OnStop);
  errno = saved;
}

}  // namespace

bool StdinIsTerminal() {
  return ::isatty(0) == 1;
}
bool StdoutIsTerminal() {
  return ::isatty(1) == 1;
}

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* set = ::nl_langinfo(CODESET);
  bool utf8 = set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

ConsoleMode DetectConsoleMode() {
  ConsoleMode mode;
  mode.terminal = StdoutIsTerminal();
  mode.utf8 = mode.terminal && LocaleIsUtf8();
  return mode;
}

TerminalKeyboard::TerminalKeyboard() {
  if (!StdinIsTerminal() || !StdoutIsTerminal()) return;
  if (::tcgetpgrp(0) != ::getpgrp()) return;
  if (::tcgetattr(0, &g_saved) != 0) return;
  g_raw = g_saved;
  g_raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  g_raw.c_cc[VMIN] = 0;
  g_raw.c_cc[VTIME] = 0;
  RegisterTerminalRestore(0, &g_saved);
  g_active.store(true);
  ::signal(SIGTSTP, OnStop);
  ::signal(SIGCONT, OnContinue);
  if (::tcsetattr(0, TCSANOW, &g_raw) != 0) {
    g_active.store(false);
    RegisterTerminalRestore(-1, nullptr);
    return;
  }
  present_ = true;
}

TerminalKeyboard::~TerminalKeyboard() {
  Release();
}

void TerminalKeyboard::Release() {
  if (!present_) return;
  present_ = false;
  ::tcsetattr(0, TCSANOW, &g_saved);
  g_active.store(false);
  RegisterTerminalRestore(-1, nullptr);
  ::signal(SIGTSTP, SIG_DFL);
  ::signal(SIGCONT, SIG_DFL);
}

int TerminalKeyboard::ReadByte(int millis) {
  pollfd pfd{0, POLLIN, 0};
  int ready = ::poll(&pfd, 1, millis);
  if (ready <= 0) return -1;
  unsigned char c = 0;
  ssize_t n = ::read(0, &c, 1);
  return n == 1 ? c : -1;
}

int TerminalKeyboard::Poll() {
  if (!present_) return KEY_NONE;
  int c = ReadByte(0);
  if (c < 0) return KEY_NONE;
  if (c != KEY_ESCAPE) return c;
  // A lone ESC is Escape; ESC followed at once by more bytes is a cursor or function key,
  // read to its end so that keys typed after it are not lost.
  int next = ReadByte(50);
  if (next < 0) return KEY_ESCAPE;
  if (next == '[' || next == 'O') {
    // CSI: parameter and intermediate bytes (20h-3Fh), then one final byte (40h-7Eh).
    // SS3: one byte.  A sequence cut short just ends.
    for (int i = 0; i < 32; ++i) {
      int b = ReadByte(50);
      if (b < 0 || next == 'O' || (b >= 0x40 && b <= 0x7E)) break;
    }
  }
  return KEY_OTHER;
}

int TerminalKeyboard::Wait() {
  if (!present_) return KEY_NONE;
  for (;;) {
    pollfd pfd{0, POLLIN, 0};
    int ready = ::poll(&pfd, 1, -1);
    if (ready < 0 && errno != EINTR) return KEY_NONE;
    int key = Poll();
    if (key != KEY_NONE) return key;
    // A hung-up terminal stays readable with nothing to read: stop waiting.
    if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) return KEY_NONE;
  }
}

}  // namespace common
