// The one control record of a formatter run, passed by reference to every step.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/console_stream.h"
#include "common/input_spool.h"
#include "common/keyboard.h"
#include "formatter/layout.h"
#include "formatter/output.h"
#include "formatter/row_workers.h"
#include "formatter/rows.h"
#include "formatter/settings.h"

namespace formatter {

/// Reads an environment variable; nullopt when it is not set.
using EnvReader = std::function<std::optional<std::string>(const std::string& name)>;

/// The state of one run.
struct RunContext {
  RunContext(common::Console& console, common::Keyboard& keyboard)
      : console(console), keyboard(keyboard), escape(keyboard) {}

  common::Console& console;     ///< messages, on standard output (standard error: see below)
  common::Keyboard& keyboard;   ///< Escape checks and pauses
  common::EscapePoller escape;  ///< spaced-out Escape checks

  std::vector<std::string> args;  ///< command-line elements after the program name
  EnvReader getEnv;               ///< the environment (tests give their own)
  std::string programPath;        ///< the running program (for the init file and logo)
  /// The console's sink, routed to standard error while the table goes to standard output
  /// (null in tests that print to a string).
  common::ConsoleStream* consoleStream = nullptr;
  bool quietStart = false;   ///< /QUIET on the command line or in BOXGRID: no banner, no init lines
  common::InputSpool spool;  ///< the copy of an input that can be read once only

  Settings settings;
  TableLayout layout;
  RowCells row;
  PageState page;
  common::ByteSink* output = nullptr;     ///< the output file while scanning
  WorkerTuning workerTuning;              ///< how large tables are shared out to threads
  MeasureAsWritten* measuring = nullptr;  ///< measures the store's records as they are written
};

/// Prints "Escape pressed.  Aborting..." and ends the run with EXIT_ESCAPE.
[[noreturn]] void AbortOnEscape(RunContext& ctx);

/// AbortOnEscape when Escape was pressed (checked at most every few milliseconds).
inline void CheckEscape(RunContext& ctx) {
  if (ctx.escape.EscapePressed()) AbortOnEscape(ctx);
}

}  // namespace formatter
