/*
 * Takes one run from the version check to "Done.". The options are previewed before anything but
 * the version is printed, because they decide whether and where the banner appears; ParseOptions
 * then does the real parsing.
 */
#include "formatter/driver.h"

#include "common/long_options.h"
#include "common/version.h"
#include "formatter/cell_stream.h"
#include "formatter/front_door.h"
#include "formatter/options.h"

namespace formatter {

std::string BannerLine() {
  std::string line = "BOXGRID";
  line.resize(59, ' ');
  line += "Last revised 05/21/96";
  return line;
}

void RunFormatter(RunContext& ctx) {
  if (common::AsksForVersion(ctx.args)) {
    ctx.console.PrintLine("boxgrid " + std::string(common::VERSION));
    return;
  }
  const EarlyChoices early = PreviewRun(ctx);
  ctx.quietStart = early.quiet;
  RouteConsole(ctx, early.tableToStdout);
  if (!early.quiet) {
    // The screen is standard output's; a table is about to be written there.
    if (!early.tableToStdout) ctx.console.ClearScreen();
    ctx.console.PrintLine(BannerLine());
  }
  ParseOptions(ctx);
  ScanInput(ctx);
  // Uses the fully parsed setting, not the preview's; an early end skips it.
  if (!ctx.settings.quiet) ctx.console.PrintLine("Done.");
}

}  // namespace formatter
