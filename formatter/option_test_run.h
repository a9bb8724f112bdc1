// Test support for option handling: a formatter run in a fresh current directory, with its
// own environment, a string console and no keyboard.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/keyboard.h"
#include "common/test_dir.h"
#include "formatter/run_context.h"

namespace formatter {

/// One in-process run; the directory is current while the object lives.
class OptionTestRun {
 public:
  /// A run whose console is a terminal when `terminal`.
  explicit OptionTestRun(bool terminal = false)
      : console_(sink_, common::ConsoleMode{terminal, false}), ctx(console_, keyboard_) {
    dir.EnterDir();
    ctx.getEnv = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
  }

  /// Everything the console has shown.
  const std::string& Shown() const { return sink_.text; }

 private:
  common::StringSink sink_;
  common::Console console_;
  common::NoKeyboard keyboard_;

 public:
  common::TestDir dir;                     ///< the current directory of the run
  std::map<std::string, std::string> env;  ///< the environment (no PATH unless set)
  RunContext ctx;                          ///< the run
};

}  // namespace formatter
