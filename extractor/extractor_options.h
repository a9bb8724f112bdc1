// The extractor's command line: its settings, the banner, the syntax help, and the
// parsing and checking of the words and file names before anything is opened.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/console_stream.h"

namespace extractor {

/// Default continuation string, shared with the formatter.
inline constexpr const char* DEFAULT_CONTINUATION = "__";
/// Default extension of the derived output name.
inline constexpr const char* DEFAULT_OUTPUT_EXTENSION = ".TST";
/// Default wrap width.
inline constexpr int DEFAULT_WRAP_WIDTH = 80;
/// Largest accepted wrap width.
inline constexpr int MAX_WRAP_WIDTH = 32767;
/// Command-line words examined; later ones are ignored.
inline constexpr std::size_t MAX_WORDS = 10;

/// The extractor's option values.
struct ExtractorSettings {
  std::string inputFile;                                   ///< normalised input path
  std::string outputFile;                                  ///< normalised output path
  std::string continuation = DEFAULT_CONTINUATION;         ///< ends every continued line
  std::string outputExtension = DEFAULT_OUTPUT_EXTENSION;  ///< with its leading "."
  int wrapWidth = DEFAULT_WRAP_WIDTH;                      ///< text per output line, 1-32767
  bool wrap = true;                                        ///< wrap long cells
  bool debugEcho = false;                                  ///< echo every cell on the console
  bool allMarkers = false;  ///< /ALL: a cell also starts after a marker of any attribute byte
  bool quiet = false;       ///< /QUIET: no banner, file lines or report
};

/// The first banner line: "CELLPULL", blanks to column 60, the revision date.
std::string BannerLine();

/// Prints the banner: the revision line, the two notice lines and an empty line.
void PrintBanner(common::Console& console);

/// Prints the lines of the syntax help.
void PrintSyntaxHelp(common::Console& console);

/// True for a "/"-word that is a path: it holds a second "/" before its first "=" (anywhere
/// when it has no "=").
bool IsFileWord(const std::string& word);

/// Applies the command-line elements `args` (after the program name) to the settings,
/// without touching the file system.  Help, an unknown option, a refused width, a third
/// file name and a missing input name print their messages and end the run with status 0.
ExtractorSettings ParseExtractorWords(const std::vector<std::string>& args,
                                      common::Console& console);

/// What the words give when they are read without a word on the console: the settings as
/// far as the words were applied (the whole of them unless a word ended the run).  The
/// banner needs /QUIET and the console's stream before the words are read aloud.
ExtractorSettings PreviewExtractorWords(const std::vector<std::string>& args);

/// Normalises the file names ("-" stays "-"), prints "Reading: " and "Writing: " (under
/// /QUIET the first is held in `stream` for a warning or error to come, the second is left
/// out), and refuses a missing input (status 0), an output that is the input (status 0) and
/// an output that is a directory (status 1).  Nothing is opened or created.  An input that
/// is no regular file but can be read (a FIFO, a device) is taken; "-" as input with no
/// output named writes standard output, and the console is routed accordingly.
void CheckExtractorFiles(ExtractorSettings& settings, common::Console& console,
                         common::ConsoleStream* stream = nullptr);

/// ParseExtractorWords, then CheckExtractorFiles.
ExtractorSettings ParseExtractorOptions(const std::vector<std::string>& args,
                                        common::Console& console);

}  // namespace extractor
