// The standard streams as a run's input and output: the name "-", inputs that are readable
// but no regular file (a FIFO, a device, /dev/stdin), the names the console shows for
// them, and a table shown on a terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"

namespace common {

/// The file name that stands for standard input (as input) or standard output (as output).
inline constexpr std::string_view STANDARD_STREAM = "-";
/// How the console names standard input.
inline constexpr std::string_view STANDARD_INPUT_NAME = "standard input";
/// How the console names standard output.
inline constexpr std::string_view STANDARD_OUTPUT_NAME = "standard output";

/// True for "-".
bool IsStandardStream(std::string_view name);

/// The input name as the console shows it: "standard input" for "-", else the name.
std::string ShownInputName(std::string_view name);
/// The output name as the console shows it: "standard output" for "-", else the name.
std::string ShownOutputName(std::string_view name);

/// True when the output goes to standard output: it is "-", or none is named and the input
/// is "-".
bool WritesStandardOutput(std::string_view input, std::string_view output);

/// What an input name gives.
enum class InputKind {
  REGULAR,  ///< a regular file FileExists accepts
  STREAM,   ///< readable, but neither a regular file nor a directory: read as it comes
  MISSING,  ///< anything else (a directory included): "not found"
};

/// The kind of the input `name` (never "-"); nothing is opened.
InputKind ClassifyInput(std::string_view name);

/// True when the input and the output, one of them "-" (standard input as input, standard
/// output as output), are one regular file, so that writing would change what is read.
bool SameStreamFile(std::string_view input, std::string_view output);

/// The console mode of standard error.
ConsoleMode StandardErrorMode();

/// How a table written to standard output is shown: the mode of the terminal when standard
/// output is one and the table is not UTF-8 text already; nullopt (bytes as they are)
/// otherwise.
std::optional<ConsoleMode> TableDisplayMode(bool utf8Text);

/// The bytes of a table shown on a terminal of `mode`: the runs between CR, LF and FF go
/// through the console's data display (CP437 glyphs); those three bytes stay as they are.
std::string TerminalTableText(std::string_view bytes, ConsoleMode mode);

}  // namespace common
