#include "formatter/option_sources.h"

#include <algorithm>
#include <optional>

#include "common/file_spec.h"
#include "common/files.h"
#include "common/platform_services.h"
#include "common/strings.h"
#include "console/code_table.h"
#include "formatter/long_options.h"
#include "formatter/tokenizer.h"

namespace formatter {
namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool AsksForHelp(const std::vector<std::string>& commandLine) {
  for (const std::string& word : commandLine) {
    if (word == "-h" || word == "--help") return true;
    std::string upper = common::UpperCase(word);
    if (upper == "/?" || upper == "/HELP") return true;
  }
  return false;
}

// An environment variable's value; empty when it is unset.
std::string EnvValue(const RunContext& ctx, const std::string& name) {
  if (!ctx.getEnv) return {};
  return ctx.getEnv(name).value_or(std::string());
}

// The init file chosen by the "/-I" and "/I" words of the scan text; nullopt when none
// was chosen, an empty text when no init file is to be read.  Every "/I" (also inside a
// longer word) decides by its word's part up to the first "=": a name when the part holds
// a ".", nothing at all for "/INUL:" and "/INULL", no change otherwise.  The last deciding
// one wins, over "/-I" too, so one pass from the end finds it.
std::optional<std::string> ChooseInitFile(std::string_view typed, std::string_view upper) {
  std::size_t wordEnd = typed.size();
  std::size_t nextEquals = std::string_view::npos;
  std::size_t nextDot = std::string_view::npos;
  for (std::size_t p = typed.size(); p-- > 0;) {
    const char c = typed[p];
    if (c == ' ') {
      wordEnd = p;
      nextEquals = nextDot = std::string_view::npos;
      continue;
    }
    if (c == '=') nextEquals = p;
    if (c == '.') nextDot = p;
    if (c != '/' || p + 1 >= wordEnd || upper[p + 1] != 'I') continue;
    const std::size_t partEnd = std::min(nextEquals, wordEnd);
    if (nextDot < partEnd) return std::string(typed.substr(p + 2, partEnd - p - 2));
    const std::string_view part = upper.substr(p, partEnd - p);
    if (part == "/INUL:" || part == "/INULL") return std::string();
  }
  if (Contains(upper, "/-I ")) return std::string();
  return std::nullopt;
}

bool MeansNoInitFile(std::string_view choice) {
  std::string upper = common::UpperCase(choice);
  return upper == "/-I" || upper == "/INULL" || upper == "/INUL:";
}

// Reads the lines of the init file's own section (and those before the first header) that
// begin with "/", each followed by one blank.
std::string ReadInitOptions(const std::string& path, std::string_view base) {
  common::InputFile file;
  file.Open(path, path);
  const std::string header = "[" + std::string(base) + "]";
  std::string options;
  bool inSection = true;
  std::string line;
  while (file.ReadLine(line)) {
    std::string_view trimmed = common::TrimBlanks(line);
    if (trimmed.empty()) continue;
    char first = trimmed.front();
    if (first == ';' || first == '\'' || first == ':') continue;
    if (first == '[') {
      inSection = common::UpperCase(trimmed) == header;
    } else if (first == '/' && inSection) {
      options.append(trimmed);
      options += ' ';
    }
  }
  file.Close();
  return options;
}

// A piece of the composed option text: one blank appended, then leading blanks dropped, so
// an empty piece adds nothing and a non-empty one is set off from what follows.
std::string ComposedPiece(const std::string& piece) {
  return std::string(common::TrimLeading(piece + " "));
}

}  // namespace

bool IsFileWord(std::string_view word) {
  if (word.empty() || word.front() != '/') return false;
  if (word.size() >= 2 && (word[1] == 'I' || word[1] == 'i')) return false;
  std::size_t slash = word.find('/', 1);
  return slash != std::string_view::npos && slash < word.find('=');
}

std::string SwitchScanText(const std::vector<std::string>& words) {
  std::string text = " ";
  for (const std::string& word : words) {
    if (word.empty() || word.front() != '/' || IsFileWord(word)) continue;
    text += word;
    text += ' ';
  }
  if (text.size() == 1) text += ' ';
  return text;
}

std::string FindOnPath(const RunContext& ctx, std::string_view name) {
  std::vector<std::string> entries;
  entries.emplace_back();  // the current directory
  std::size_t slash = common::RINSTR(ctx.programPath, "/");
  entries.emplace_back(ctx.programPath.substr(0, slash));
  const std::string path = EnvValue(ctx, "PATH");
  for (std::size_t from = 0; !path.empty();) {
    std::size_t colon = path.find(':', from);
    entries.emplace_back(path.substr(from, colon == std::string::npos ? colon : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  for (std::string& entry : entries) {
    if (!entry.empty() && entry.back() != '/') entry += '/';
    std::string candidate = entry + std::string(name);
    if (common::FileExists(candidate)) return candidate;
  }
  return {};
}

std::string FindInConfigFolder(const RunContext& ctx, std::string_view name) {
  std::string folder = EnvValue(ctx, "XDG_CONFIG_HOME");
  if (folder.empty()) {
    const std::string home = EnvValue(ctx, "HOME");
    if (home.empty()) return {};
    folder = home + "/.config";
  }
  std::string candidate = folder + "/boxgrid/" + std::string(name);
  return common::FileExists(candidate) ? candidate : std::string();
}

void SplitAtDashes(const std::vector<std::string>& args, OptionSources& sources) {
  bool afterDashes = false;
  for (const std::string& arg : args) {
    if (!afterDashes && arg == "--") {
      afterDashes = true;
    } else {
      (afterDashes ? sources.fileNames : sources.commandLine).push_back(arg);
    }
  }
}

OptionSources GatherOptions(RunContext& ctx, std::string_view defaultName) {
  OptionSources sources;
  SplitAtDashes(ctx.args, sources);
  if (AsksForHelp(sources.commandLine)) {
    sources.help = true;
    return sources;
  }

  const std::string base(defaultName.substr(0, defaultName.find('.')));
  const std::string extra = EnvValue(ctx, base);
  const std::vector<std::string> extraWords = SplitAllArguments(extra, " ");

  // The scans read long forms as their "/" forms, as option parsing does.
  std::vector<std::string> switchWords;
  for (const std::string& word : sources.commandLine)
    switchWords.push_back(common::SlashForm(word, LONG_OPTIONS));
  for (const std::string& word : extraWords)
    switchWords.push_back(common::SlashForm(word, LONG_OPTIONS));
  const std::string typed = SwitchScanText(switchWords);
  const std::string upper = common::UpperCase(typed);
  const bool quiet = Contains(upper, "/Q ");
  const bool showProgress = ctx.console.IsTerminal() && !quiet && !ctx.quietStart;

  auto reportMissing = [&](std::string_view name) {
    if (!showProgress || name == defaultName) return;
    ctx.console.Print("Init file ");
    ctx.console.PrintName(name);
    ctx.console.PrintLine(" could not be found.  Skipping.");
  };

  std::optional<std::string> choice = ChooseInitFile(typed, upper);
  if (!choice) {
    std::string fromEnv = EnvValue(ctx, "OQ");
    choice = fromEnv.empty() ? std::string(defaultName) : fromEnv;
  } else if (choice->empty()) {
    choice.reset();  // no init file
  }
  if (choice && MeansNoInitFile(*choice)) choice.reset();

  if (choice) {
    std::string normalised;
    if (Contains(*choice, "/")) {
      common::EXTFSPEC(*choice, "", normalised);
      if (!common::FileExists(normalised)) {
        reportMissing(normalised);
        normalised.clear();
      }
    } else {
      std::string found = FindOnPath(ctx, *choice);
      if (found.empty()) found = FindInConfigFolder(ctx, *choice);
      if (!found.empty()) common::EXTFSPEC(found, "", normalised);
      if (normalised.empty()) reportMissing(*choice);
    }
    sources.initFile = normalised;
  }

  std::string initOptions;
  if (!sources.initFile.empty()) {
    if (showProgress) {
      ctx.console.Print("Reading ");
      ctx.console.PrintName(sources.initFile);
      ctx.console.PrintLine("...");
    }
    initOptions = ReadInitOptions(sources.initFile, base);
  }

  sources.text = ComposedPiece(initOptions) + ComposedPiece(extra);

  std::vector<std::string> codeWords = switchWords;
  for (const std::string& word : SplitAllArguments(initOptions, " "))
    codeWords.push_back(common::SlashForm(word, LONG_OPTIONS));
  if (Contains(common::UpperCase(SwitchScanText(codeWords)), "/?&H")) {
    console::ShowCodeTable(ctx.console, ctx.keyboard);
  }
  return sources;
}

}  // namespace formatter
