// Settings and option parsing: the two passes over the arguments, the input file's option
// and caption lines, the checks, the output name, ResolveSettings and the settings echo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "formatter/option_sources.h"
#include "formatter/run_context.h"

namespace formatter {

/// Fills ctx.settings from every option source; returns only when the run may go on
/// (otherwise ends it with EXIT_USAGE or EXIT_NO_INPUT).
void ParseOptions(RunContext& ctx);

/// Shows the syntax help and ends the run with EXIT_USAGE.
[[noreturn]] void ShowSyntaxHelp(RunContext& ctx);

/// The alignment letters while the options are read (R, L, C or J each).
struct AlignLetters {
  char body = 'L';     ///< /ALIGN=
  char header = 'C';   ///< /ALIGNH=
  char numeric = 'R';  ///< /ALIGNN=
  char stub = 'L';     ///< /ALIGNS=
};

/// One position of the argument list.
struct OptionArgument {
  std::string text;       ///< as typed
  bool fileOnly = false;  ///< came after "--": a file name, whatever it looks like
};

/// Which pass applies an argument list.
enum class OptionPass {
  COMMAND,     ///< init file, BOXGRID and the command line
  INPUT_FILE,  ///< the input file's option lines (they cannot choose an output path)
};

/// What the top of the input file holds for option parsing.
struct InputOptionLines {
  std::string optionText;        ///< the "/=" option lines, joined
  std::string caption;           ///< the "/=" caption lines, joined, not decoded
  bool tableMarkupSeen = false;  ///< a line beginning "<TABLE>" ended the reading
};

/// Turns every "=" directly followed by a double quote into a blank, so that the quoted
/// value becomes an argument of its own.
std::string PrepareQuotes(std::string_view text);

/// The first pass's arguments: the composed text split without a cap, then the
/// command-line elements; the first twenty of them.
std::vector<OptionArgument> FirstPassArguments(const OptionSources& sources);

/// Applies the arguments in order; a refused one prints its message and shows the help.
/// `mode` is the text mode in effect at the end of option handling: it rules upper-casing
/// and the decoding of values.
void ApplyArguments(RunContext& ctx, AlignLetters& letters,
                    const std::vector<OptionArgument>& arguments, OptionPass pass,
                    common::TextMode mode = common::TextMode::BYTES);

/// Whether /UTF8 is in effect after the arguments, starting from `before`: the last
/// "/UTF8" or "/-UTF8" among them (long forms included), values of /CONT and /RULE skipped.
bool Utf8AfterArguments(const std::vector<OptionArgument>& arguments, bool before);

/// Reads option and caption lines from the top of the input, up to a line beginning
/// "<TABLE>" or "</TABLE>" or the end; a byte order mark is dropped from the first line
/// when `skipByteOrderMark`.
InputOptionLines ReadInputOptionLines(common::LineSource& input, bool skipByteOrderMark = false);

/// Reads the option and caption lines of delimited input (the form and delimiter of
/// `settings`): only those before its first data line.
InputOptionLines ReadDelimitedOptionLines(common::InputFile& input, const Settings& settings);

/// The caption from its joined lines: decoded, `continuation` removed, CR LF turned into
/// LINE_BREAK_MARK.
std::string FinishCaption(std::string_view joined, std::string_view continuation,
                          common::TextMode mode = common::TextMode::BYTES);

/// True when `input` and `output` are one file: equal names, or (when the output exists)
/// the same device and inode.
bool SameFile(const std::string& input, const std::string& output);

/// Sets the alignment codes from `letters`, borderSetStart and the default rule; checks the
/// column adjustments and returns false after printing the message for a bad value.
bool ResolveSettings(RunContext& ctx, const AlignLetters& letters);

/// The end of the echo's second line: " /TSV", " /CSV" or " /CSV=c", or " /HTML"; then
/// " /UTF8"; then " /LF"; empty when none of them is set.
std::string SettingsEchoTail(const Settings& s);

/// Prints the two lines "Other parms: ..." and "             /WIDTH=...".
void PrintSettingsEcho(RunContext& ctx);

}  // namespace formatter
