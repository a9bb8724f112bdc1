// The one way a run ends early: an exception that carries the exit status to main,
// so that files are closed, the scratch store removed and the terminal restored.
#pragma once

#include <string>
#include <string_view>

namespace common {

/// Exit status of an I/O failure, in both programs.
inline constexpr int EXIT_IO_FAILURE = 1;

/// Thrown by EndRun and FailIo; caught by RunGuarded in main.
struct RunEnd {
  int status = 0;         ///< process exit status
  std::string message;    ///< line still to print (I/O failures), empty otherwise
  bool toStderr = false;  ///< print the line on standard error (standard output failed)
};

/// Ends the run with `status`; the caller has printed its message already.
[[noreturn]] void EndRun(int status);

/// Ends the run with status 1 and the line "Cannot OP NAME: REASON" (REASON from errno `err`).
[[noreturn]] void FailIo(std::string_view op, std::string_view name, int err);

}  // namespace common
