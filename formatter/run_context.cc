#include "formatter/run_context.h"

#include "common/early_end.h"

namespace formatter {

void CheckEscape(RunContext& ctx) {
  if (!ctx.escape.EscapePressed()) return;
  ctx.console.PrintLine("Escape pressed.  Aborting...");
  common::EndRun(EXIT_ESCAPE);
}

}  // namespace formatter
