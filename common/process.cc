/*
 * Sets a process up to clean up after itself when a signal or an error ends it. PrepareProcess
 * repairs descriptors 0-2 and installs one handler for three signals; the Register functions feed
 * that handler through global atomics, since it can interrupt the program at any point. RunGuarded
 * covers the ends that come as exceptions, turning them into a message and an exit status.
 * PrepareProcess has to run before other files are opened, or one could land on a free descriptor
 * below 3.
 */
#include "common/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "common/early_end.h"

namespace common {
namespace {

// Read by the signal handler, hence plain globals of lock-free types.
std::atomic<const char*> g_scratch_paths[2] = {nullptr, nullptr};
std::atomic<const termios*> g_terminal_saved{nullptr};
std::atomic<int> g_terminal_fd{-1};
// Set once at start, before anything reads it.
bool g_closed_at_start[3] = {false, false, false};

// Uses only calls that POSIX permits in a signal handler. With the default action back in place,
// the raised signal stays pending until the handler returns and then kills the process, so the
// parent sees a death by that signal and not an ordinary exit.
extern "C" void OnFatalSignal(int sig) {
  for (const std::atomic<const char*>& slot : g_scratch_paths)
    if (const char* path = slot.load()) ::unlink(path);
  const termios* saved = g_terminal_saved.load();
  int fd = g_terminal_fd.load();
  if (saved != nullptr && fd >= 0) ::tcsetattr(fd, TCSANOW, saved);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Bypasses the console, which may be what failed. write can take only part of the text, hence the
// loop; an error ends it, as there is nowhere left to report to.
void WriteStderr(const std::string& line) {
  std::string text = line + "\n";
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(2, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void PrepareProcess() {
  // Upward order matters: open returns the lowest free number, so with the lower ones already
  // filled it normally lands on fd itself, and the dup2 serves the other case.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      g_closed_at_start[fd] = true;
      int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

bool StandardDescriptorWasClosed(int fd) {
  return fd >= 0 && fd <= 2 && g_closed_at_start[fd];
}

void RegisterScratchPath(const char* path, ScratchSlot slot) {
  g_scratch_paths[static_cast<int>(slot)].store(path);
}

// Restoring the saved mask, rather than unblocking, lets holds nest: an inner one ends with the
// signals still blocked by the outer.
FatalSignalsBlocked::FatalSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

FatalSignalsBlocked::~FatalSignalsBlocked() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

AllSignalsBlocked::AllSignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

AllSignalsBlocked::~AllSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void RegisterTerminalRestore(int fd, const termios* saved) {
  // On a first registration, a signal between the two stores finds the settings still null and
  // restores nothing.
  g_terminal_fd.store(fd);
  g_terminal_saved.store(saved);
}

int RunGuarded(Console& console, const std::function<void()>& body) {
  int status = 0;
  try {
    body();
  } catch (const RunEnd& end) {
    status = end.status;
    if (!end.message.empty()) {
      if (end.toStderr) {
        WriteStderr(end.message);
      } else {
        // Printing can fail as well, and a RunEnd thrown inside a handler is not caught by the
        // clauses beside it. The status of the first end is kept here.
        try {
          console.PrintName(end.message);
          console.EndLine();
        } catch (const RunEnd& failed) {
          WriteStderr(failed.message);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // Caught so that the stack unwinds: files closed, store removed, terminal restored.
    WriteStderr(std::strerror(ENOMEM));
    status = EXIT_IO_FAILURE;
  } catch (const std::exception& e) {
    WriteStderr(e.what());
    status = EXIT_IO_FAILURE;
  }
  // Buffered output may fail only now. That failure replaces an earlier status, so a run ending
  // with 254 returns 1.
  try {
    console.Flush();
  } catch (const RunEnd& failed) {
    WriteStderr(failed.message);
    status = EXIT_IO_FAILURE;
  }
  return status;
}

}  // namespace common
