// Settings and option parsing: the two passes over the arguments, the input file's option
// and caption lines, the checks, the output name, ResolveSettings and the settings echo.
#pragma once

#include <string>
#include <string_view>

#include "formatter/run_context.h"

namespace formatter {

/// Fills ctx.settings from every option source; returns only when the run may go on
/// (otherwise ends it with EXIT_USAGE or EXIT_NO_INPUT).
void ParseOptions(RunContext& ctx);

/// Shows the syntax help and ends the run with EXIT_USAGE.
[[noreturn]] void ShowSyntaxHelp(RunContext& ctx);

}  // namespace formatter
