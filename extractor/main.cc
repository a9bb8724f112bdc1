// cellpull: pulls the table cells out of a word-processor document, one cell per line.
#include <string>
#include <vector>

#include "common/console.h"
#include "common/console_stream.h"
#include "common/files.h"
#include "common/process.h"
#include "common/std_streams.h"
#include "common/terminal.h"
#include "extractor/driver.h"

// Joins standard output and standard error in one console stream, then runs the extractor on the
// arguments under a guard whose result becomes the exit status.
int main(int argc, char** argv) {
  common::PrepareProcess();
  common::StdoutWriter out;
  common::FdWriter err(2, "standard error");
  const common::ConsoleMode mode = common::DetectConsoleMode();
  common::ConsoleStream stream(out, mode, err, common::StandardErrorMode());
  common::Console console(stream, mode);
  // Skips the program name: argc 3 gives argv[1] and argv[2]. With argc 0 nothing is skipped,
  // since the range would otherwise start past its end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return common::RunGuarded(console, [&] { extractor::RunExtractor(args, console, &stream); });
}
