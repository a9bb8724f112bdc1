// boxgrid: formats tabular text into tables drawn with box characters.
#include <cstdlib>

#include "common/console.h"
#include "common/files.h"
#include "common/platform_services.h"
#include "common/process.h"
#include "common/terminal.h"
#include "formatter/driver.h"

int main(int argc, char** argv) {
  common::PrepareProcess();
  common::StdoutWriter out;
  common::Console console(out, common::DetectConsoleMode());
  return common::RunGuarded(console, [&] {
    common::TerminalKeyboard keyboard;
    formatter::RunContext ctx(console, keyboard);
    ctx.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    ctx.getEnv = [](const std::string& name) -> std::optional<std::string> {
      const char* value = std::getenv(name.c_str());
      if (value == nullptr) return std::nullopt;
      return std::string(value);
    };
    ctx.programPath = common::ProgramPath();
    formatter::RunFormatter(ctx);
  });
}
