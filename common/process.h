// Process set-up shared by both programs: standard descriptors, SIGPIPE, and the signal
// handlers that remove the scratch store and restore the terminal before the process dies.
#pragma once

#include <signal.h>
#include <termios.h>

#include <functional>

#include "common/console.h"

namespace common {

/// Reopens closed descriptors 0-2 on /dev/null, ignores SIGPIPE and installs the handlers
/// for SIGINT, SIGTERM and SIGHUP.
void PrepareProcess();

/// True when descriptor `fd` (0-2) was closed when the process started, so that what stands
/// on it now is the /dev/null that PrepareProcess put there.
bool StandardDescriptorWasClosed(int fd);

/// The scratch files a run may hold at once, each removed by the signal handlers.
enum class ScratchSlot { CELL_STORE, INPUT_SPOOL };

/// Names the scratch file of `slot` that the signal handlers remove (nullptr: none).  The
/// text must stay valid until it is cleared.
void RegisterScratchPath(const char* path, ScratchSlot slot = ScratchSlot::CELL_STORE);

/// Holds off SIGINT, SIGTERM and SIGHUP while it lives, so that a scratch file and its
/// registration for removal change together and no signal can leave the file behind.
class FatalSignalsBlocked {
 public:
  FatalSignalsBlocked();
  ~FatalSignalsBlocked();
  FatalSignalsBlocked(const FatalSignalsBlocked&) = delete;
  FatalSignalsBlocked& operator=(const FatalSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

/// Blocks every signal in the calling thread while it lives, so that threads started
/// meanwhile inherit the mask and signals reach the threads that handle them.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked();
  ~AllSignalsBlocked();
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

/// Gives the signal handlers the terminal settings to put back on `fd` (nullptr: none).
void RegisterTerminalRestore(int fd, const termios* saved);

/// Runs `body` and returns the run's exit status: 0 when it returns, the status of a RunEnd
/// otherwise, whose message (an I/O failure) is printed first.  Any other exception (out
/// of memory) is reported on standard error with status 1.  The console is flushed last; a
/// failure there is reported on standard error with status 1.
int RunGuarded(Console& console, const std::function<void()>& body);

}  // namespace common
