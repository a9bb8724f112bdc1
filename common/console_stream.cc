/*
 * Switches a console's bytes between two sinks and keeps at most one pending line, which the next
 * Write sends out first. RouteConsole keeps the console's mode in step with the sink in use.
 */
#include "common/console_stream.h"

namespace common {

void ConsoleStream::Write(std::string_view bytes) {
  if (!held_.empty()) {
    std::string held = std::move(held_);
    // A moved-from string has unspecified content, so it is cleared to keep the line from being
    // written twice.
    held_.clear();
    Target().Write(held);
  }
  Target().Write(bytes);
}

void ConsoleStream::Flush() {
  Target().Flush();
}

ConsoleMode ConsoleStream::Route(bool toStandardError) {
  // Must run before toErr_ changes, since Target() depends on it.
  if (toStandardError != toErr_) Target().Flush();
  toErr_ = toStandardError;
  return toErr_ ? errMode_ : outMode_;
}

void RouteConsole(Console& console, ConsoleStream* stream, bool toStandardError) {
  if (stream == nullptr) return;
  console.SetMode(stream->Route(toStandardError));
}

void HoldContextLine(Console& console, ConsoleStream* stream, std::string_view line) {
  if (stream == nullptr) return;
  stream->Hold(console.DisplayName(line) + "\n");
}

}  // namespace common
