/*
 * Carries one command line through a fixed order: version request, console routing, banner,
 * parsing, file checks, opening, extraction. A version request returns first, so its line comes
 * without a banner. Parsing gets the console only after it is routed, so whatever it prints
 * follows the banner to the same place.
 */
#include "extractor/driver.h"

#include "common/files.h"
#include "common/long_options.h"
#include "common/std_streams.h"
#include "common/version.h"
#include "extractor/extract_cells.h"
#include "extractor/extractor_options.h"

namespace extractor {

void RunExtractor(const std::vector<std::string>& args, common::Console& console,
                  common::ConsoleStream* stream) {
  if (common::AsksForVersion(args)) {
    console.PrintLine("cellpull " + std::string(common::VERSION));
    return;
  }
  // The banner's stream and /QUIET come from the words before they are read aloud.
  const ExtractorSettings early = PreviewExtractorWords(args);
  common::RouteConsole(console, stream,
                       common::WritesStandardOutput(early.inputFile, early.outputFile));
  if (!early.quiet) PrintBanner(console);
  ExtractorSettings settings = ParseExtractorWords(args, console);
  CheckExtractorFiles(settings, console, stream);
  common::InputFile input;
  const std::string shownInput = common::ShownInputName(settings.inputFile);
  if (common::IsStandardStream(settings.inputFile)) {
    input.OpenStandardInput(shownInput);
  } else {
    input.Open(settings.inputFile, shownInput);
  }
  // Created only once the input is open: a failure there throws common::RunEnd and ends the run
  // before an output is made.
  common::OutputFile output;
  if (common::IsStandardStream(settings.outputFile)) {
    output.CreateStandardOutput(common::TableDisplayMode(false));
  } else {
    output.Create(settings.outputFile, settings.outputFile);
  }
  ExtractCells(settings, input, output, console);
}

}  // namespace extractor
