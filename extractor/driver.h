// The extractor's run: banner, options and file checks, the two files opened, extraction.
#pragma once

#include <string>
#include <vector>

#include "common/console.h"

namespace extractor {

/// One run on the command-line elements `args` (after the program name).  Its own ends
/// (help, refused words and files) and I/O failures throw common::RunEnd; a normal end
/// returns, with status 0.
void RunExtractor(const std::vector<std::string>& args, common::Console& console);

}  // namespace extractor
