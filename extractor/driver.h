// The extractor's run: banner, options and file checks, the two files opened, extraction.
#pragma once

#include <string>
#include <vector>

#include "common/console.h"
#include "common/console_stream.h"

namespace extractor {

/// One run on the command-line elements `args` (after the program name).  Its own ends
/// (help, refused words and files) and I/O failures throw common::RunEnd; a normal end
/// returns, with status 0.  `stream`, when given, is the console's sink, routed to standard
/// error while the output goes to standard output.
void RunExtractor(const std::vector<std::string>& args, common::Console& console,
                  common::ConsoleStream* stream = nullptr);

}  // namespace extractor
