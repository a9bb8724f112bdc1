// The formatter's top level: banner, options, table processing, "Done.".
#pragma once

#include "formatter/run_context.h"

namespace formatter {

/// The banner line: "BOXGRID", blanks to column 60, "Last revised 05/21/96".
std::string BannerLine();

/// One formatter run: "--version" prints the version and nothing else; otherwise it clears
/// the screen (terminal only), prints the banner, parses the options, scans the input into
/// the output and prints "Done." (neither banner nor "Done." under /QUIET; the console on
/// standard error while the table goes to standard output).  Early ends throw RunEnd.
void RunFormatter(RunContext& ctx);

}  // namespace formatter
