/*
 * Learns from a trial parse, before the real one, whether the run is quiet and whether its table
 * goes to standard output. The trial uses its own context, with a console nobody reads and no
 * keyboard, so the caller's context stays unchanged.
 */
#include "formatter/front_door.h"

#include "common/early_end.h"
#include "common/std_streams.h"
#include "common/strings.h"
#include "formatter/option_sources.h"
#include "formatter/options.h"

namespace formatter {

EarlyChoices PreviewRun(const RunContext& ctx) {
  common::StringSink unused;
  common::Console silent(unused, common::ConsoleMode{});
  common::NoKeyboard noKeys;
  RunContext preview(silent, noKeys);
  OptionSources sources;
  SplitAtDashes(ctx.args, sources);
  // Without an environment lookup, only the arguments count.
  if (ctx.getEnv) {
    std::string extra = ctx.getEnv("BOXGRID").value_or(std::string());
    sources.text = std::string(common::TrimLeading(extra + " "));
  }
  AlignLetters letters;
  try {
    ApplyArguments(preview, letters, FirstPassArguments(sources), OptionPass::COMMAND);
  } catch (const common::RunEnd&) {
    // The words end the run; what they set so far still decides the banner.
  }
  const Settings& s = preview.settings;
  return {s.quiet, common::WritesStandardOutput(s.inputFile, s.outputFile)};
}

void RouteConsole(RunContext& ctx, bool tableToStdout) {
  common::RouteConsole(ctx.console, ctx.consoleStream, tableToStdout);
}

}  // namespace formatter
