#include "extractor/driver.h"

#include "common/files.h"
#include "common/long_options.h"
#include "common/version.h"
#include "extractor/extract_cells.h"
#include "extractor/extractor_options.h"

namespace extractor {

void RunExtractor(const std::vector<std::string>& args, common::Console& console) {
  if (common::AsksForVersion(args)) {
    console.PrintLine("cellpull " + std::string(common::VERSION));
    return;
  }
  PrintBanner(console);
  ExtractorSettings settings = ParseExtractorOptions(args, console);
  common::InputFile input;
  input.Open(settings.inputFile, settings.inputFile);
  common::OutputFile output;
  output.Create(settings.outputFile, settings.outputFile);
  ExtractCells(settings, input, output, console);
}

}  // namespace extractor
