// Option sources: the init file (one section per program, found in the current directory,
// the program's directory or along PATH), the BOXGRID and OQ variables and the command
// line, gathered for option parsing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formatter/run_context.h"

namespace formatter {

/// The default init file of the formatter.
inline constexpr std::string_view DEFAULT_INIT_FILE = "BOXGRID.INI";

/// The option texts of a run, in rising priority.
struct OptionSources {
  bool help = false;  ///< the command line asked for help; nothing else was read
  std::string text;   ///< the init file's options, then the BOXGRID value, as typed
  std::vector<std::string> commandLine;  ///< command-line elements before the first "--"
  std::vector<std::string> fileNames;    ///< command-line elements after the first "--"
  std::string initFile;                  ///< the init file read (absolute), empty when none
};

/// Parts `args` at the first "--": the elements before it into sources.commandLine, those
/// after it into sources.fileNames.
void SplitAtDashes(const std::vector<std::string>& args, OptionSources& sources);

/// Gathers the options: answers a help request at once, chooses and reads the init file
/// (its "Reading" and "could not be found" lines only on a terminal, and neither under "/Q"
/// or an early /QUIET), reads BOXGRID, and
/// shows the code table help (ending the run) when "/?&H" is asked for.
OptionSources GatherOptions(RunContext& ctx, std::string_view defaultName = DEFAULT_INIT_FILE);

/// The directory-prefixed `name` of the first existing file in the current directory, the
/// program's directory and the PATH entries, in that order; empty when there is none.
std::string FindOnPath(const RunContext& ctx, std::string_view name);

/// The path of `name` in the user's configuration folder, $XDG_CONFIG_HOME/boxgrid/ (or
/// $HOME/.config/boxgrid/ when that is unset or empty), when it is a file there; else empty.
std::string FindInConfigFolder(const RunContext& ctx, std::string_view name);

/// True for a word read as a file name, not an option: it begins with "/" but not with "/I"
/// or "/i", and holds a second "/" before its first "=" (anywhere when it has none).
bool IsFileWord(std::string_view word);

/// The text the option-source scans read: the words that begin with "/" and are not file
/// words, joined by single blanks, with one blank before and after.
std::string SwitchScanText(const std::vector<std::string>& words);

}  // namespace formatter
