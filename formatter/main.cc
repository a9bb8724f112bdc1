// boxgrid: formats tabular text into tables drawn with box characters.
#include <cstdlib>

#include "common/console.h"
#include "common/console_stream.h"
#include "common/files.h"
#include "common/platform_services.h"
#include "common/process.h"
#include "common/std_streams.h"
#include "common/terminal.h"
#include "formatter/driver.h"

// The streams are built before the console that refers to them and outlive the guarded run, whose
// result is the exit status.
int main(int argc, char** argv) {
  common::PrepareProcess();
  common::StdoutWriter out;
  common::FdWriter err(2, "standard error");
  const common::ConsoleMode mode = common::DetectConsoleMode();
  common::ConsoleStream stream(out, mode, err, common::StandardErrorMode());
  common::Console console(stream, mode);
  return common::RunGuarded(console, [&] {
    common::TerminalKeyboard keyboard;
    formatter::RunContext ctx(console, keyboard);
    ctx.consoleStream = &stream;
    // Skips the program name: argc 3 gives two arguments, and argc 0 gives an empty range instead
    // of one that starts past its end.
    ctx.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    // An unset variable gives nullopt, while one set to nothing gives an empty string.
    ctx.getEnv = [](const std::string& name) -> std::optional<std::string> {
      const char* value = std::getenv(name.c_str());
      if (value == nullptr) return std::nullopt;
      return std::string(value);
    };
    ctx.programPath = common::ProgramPath();
    formatter::RunFormatter(ctx);
  });
}
