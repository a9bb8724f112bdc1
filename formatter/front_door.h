// What a formatter run settles before its banner, from the command line and BOXGRID read
// without a word on the console: /QUIET, and whether the table goes to standard output (the
// console then writing standard error).
#pragma once

#include "formatter/run_context.h"

namespace formatter {

/// The choices the banner depends on.
struct EarlyChoices {
  bool quiet = false;          ///< /QUIET: no banner, no init-file lines
  bool tableToStdout = false;  ///< the output is "-", or the input is "-" with none named
};

/// Applies the command line and the BOXGRID options (not the init file, not yet read) to a
/// silent copy of the run, exactly as option parsing applies them, and reports the choices;
/// a word that would end the run ends only the preview, what it set so far counting.
EarlyChoices PreviewRun(const RunContext& ctx);

/// Routes the console to standard error while the table goes to standard output.
void RouteConsole(RunContext& ctx, bool tableToStdout);

}  // namespace formatter
