// Where console lines go: standard output, or standard error while the table itself is
// written to standard output; and the context line that /QUIET holds back until a warning
// or an error needs it.
#pragma once

#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/console.h"

namespace common {

/// The byte sink behind a program's console.
class ConsoleStream : public ByteSink {
 public:
  /// Writes to `standardOutput` (of console mode `outputMode`) until routed elsewhere.
  ConsoleStream(ByteSink& standardOutput, ConsoleMode outputMode, ByteSink& standardError,
                ConsoleMode errorMode)
      : out_(standardOutput), err_(standardError), outMode_(outputMode), errMode_(errorMode) {}

  /// Writes the held line first, if any, then `bytes`.
  void Write(std::string_view bytes) override;
  void Flush() override;

  /// Sends what follows to standard error (true) or to standard output, what was written
  /// so far flushed first; returns the console mode of the stream now used.
  ConsoleMode Route(bool toStandardError);
  /// True while routed to standard error.
  bool OnStandardError() const { return toErr_; }

  /// Holds `bytes` back: they are written just before the next bytes written, and never
  /// when nothing else is.  A later Hold replaces them.
  void Hold(std::string bytes) { held_ = std::move(bytes); }

 private:
  ByteSink& Target() { return toErr_ ? err_ : out_; }

  ByteSink& out_;
  ByteSink& err_;
  ConsoleMode outMode_;
  ConsoleMode errMode_;
  bool toErr_ = false;
  std::string held_;
};

/// Routes `stream` (nothing when it is null) and gives `console` the mode of the stream it
/// now writes to.
void RouteConsole(Console& console, ConsoleStream* stream, bool toStandardError);

/// Under /QUIET: holds `line` (rendered for `console`, the line end added) back in `stream`,
/// so that it is printed only just before a warning or an error.  Nothing when null.
void HoldContextLine(Console& console, ConsoleStream* stream, std::string_view line);

}  // namespace common
