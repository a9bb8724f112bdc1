#include "formatter/driver.h"

#include "formatter/cell_stream.h"
#include "formatter/options.h"

namespace formatter {

std::string BannerLine() {
  std::string line = "BOXGRID";
  line.resize(59, ' ');
  line += "Last revised 05/21/96";
  return line;
}

void RunFormatter(RunContext& ctx) {
  ctx.console.ClearScreen();
  ctx.console.PrintLine(BannerLine());
  ParseOptions(ctx);
  ScanInput(ctx);
  ctx.console.PrintLine("Done.");
}

}  // namespace formatter
