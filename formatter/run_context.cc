/*
 * Reports the Escape abort before calling EndRun, which must not return.
 */
#include "formatter/run_context.h"

#include "common/early_end.h"

namespace formatter {

void AbortOnEscape(RunContext& ctx) {
  ctx.console.PrintLine("Escape pressed.  Aborting...");
  common::EndRun(EXIT_ESCAPE);
}

}  // namespace formatter
