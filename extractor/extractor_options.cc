/*
 * Turns command-line words into extractor settings, then settles and checks the input and output
 * names before any data is read. Words are cut to a limited list, sorted into file names, options
 * and help requests, and applied in order to one settings object passed by reference. The name
 * check runs second, because it needs the input name, the output extension and the quiet flag.
 * Refusals and help don't return: they print and then end the run through common::EndRun. A silent
 * preview runs the same word loop against a discarded console, so it reads words exactly as the
 * real pass does.
 */
#include "extractor/extractor_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "common/early_end.h"
#include "common/file_spec.h"
#include "common/platform_services.h"
#include "common/std_streams.h"
#include "common/strings.h"
#include "extractor/long_options.h"

namespace extractor {
namespace {

constexpr std::string_view kHelpLines[] = {
    "CELLPULL table cell extractor.  Command syntax:",
    "  CELLPULL infile [ outfile ] [ /EXT=.xxx ] [ /? ]",
    "where:",
    "  infile is the name of the input file to read",
    "  outfile is the name of the output file to create; defaults to input file",
    "    with an extension of /EXT=.TST",
    "  /EXT=.xxx says the default output extension is \".xxx\"; defaults to /EXT=.TST",
    "  /? or /HELP or HELP gives you this syntactical help",
    "  /ALL also finds the cells whose start code holds alignment or attributes;",
    "    /-ALL reverses",
    "  /QUIET shows only warnings and errors",
    "  - as infile reads standard input; - as outfile writes standard output",
    "  --version shows the version and does nothing else",
    "  Long forms: --continuation=s is /CONT=s, --ext=.xxx is /EXT=.xxx,",
    "    --width=n is /WIDTH=n, --wrap and --no-wrap are /WRAP and /-WRAP,",
    "    --debug and --no-debug are /DEBUG and /-DEBUG, --all is /ALL,",
    "    --quiet is /QUIET, --help is /?",
};

// One command-line element as a word; words after the first "--" are file names only.
struct Word {
  std::string text;
  bool fileOnly = false;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps its length, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// Prints `lead` and the word in double quotes, then the help, and ends the run.
[[noreturn]] void RefuseWord(common::Console& console, std::string_view lead,
                             const std::string& upper) {
  console.Print(lead);
  console.PrintName("\"" + upper + "\"");
  console.EndLine();
  PrintSyntaxHelp(console);
  common::EndRun(0);
}

[[noreturn]] void ShowHelp(common::Console& console) {
  PrintSyntaxHelp(console);
  common::EndRun(0);
}

// The first MAX_WORDS elements, leaving out the first "--".
std::vector<Word> CollectWords(const std::vector<std::string>& args) {
  std::vector<Word> words;
  bool afterDashes = false;
  for (const std::string& arg : args) {
    // The limit counts words kept, so the first "--" takes no place but an empty element does.
    // With "--" and eleven names, ten names are kept and the eleventh is dropped without a
    // message.
    if (words.size() == MAX_WORDS) break;
    // Only the first "--" is a separator; a second one fails this test and is kept as a file name.
    if (!afterDashes && arg == "--") {
      afterDashes = true;
      continue;
    }
    words.push_back({arg, afterDashes});
  }
  return words;
}

// A plain word: the input name, then the output name, then refused.
void TakeFileName(ExtractorSettings& settings, const std::string& word, common::Console& console) {
  // An empty string marks a name not yet given, so the order of the words alone decides which is
  // input and which is output. The names keep their typed case; only the refusal message is
  // upper-cased.
  if (settings.inputFile.empty()) {
    settings.inputFile = word;
  } else if (settings.outputFile.empty()) {
    settings.outputFile = word;
  } else {
    RefuseWord(console, "Invalid parameter ", common::UpperAscii(word));
  }
}

// Sets the wrap width from the number after "=", refusing values outside 1-32767.
void TakeWidth(ExtractorSettings& settings, const std::string& upper, std::size_t valueAt,
               common::Console& console, const std::string& shown) {
  // valueAt is the length of the matched prefix: for "/WIDTH=120" it is 7, which leaves "120".
  long long value = common::NumberValue(std::string_view(upper).substr(valueAt));
  // The range is checked on the long long, before the cast, so the narrowing to int can't change
  // the value. RefuseWord doesn't return, so a refused width is never stored.
  if (value < 1 || value > MAX_WRAP_WIDTH) RefuseWord(console, "Invalid option setting: ", shown);
  settings.wrapWidth = static_cast<int>(value);
}

// Applies one option word (upper-cased); an unknown one is refused.  Messages quote `shown`,
// the word as typed, upper-cased.
void ApplyOption(ExtractorSettings& settings, const std::string& upper, common::Console& console,
                 const std::string& shown) {
  static constexpr std::string_view kWidthPrefixes[] = {"/LEN=", "/LENGTH=", "/WID=", "/WIDTH="};
  if (upper == "/?" || upper == "/HELP") ShowHelp(console);
  if (StartsWith(upper, "/CONT=")) {
    // The value comes from the upper-cased word, so "/CONT=ab" stores "AB". "/CONT=" alone stores
    // an empty continuation.
    settings.continuation = upper.substr(6);
    return;
  }
  if (upper == "/DEBUG" || upper == "/-DEBUG") {
    // The flag is assigned from the comparison, so when both forms are given the later word wins.
    settings.debugEcho = upper == "/DEBUG";
    return;
  }
  // The prefix includes the dot, so "/EXT=TXT" doesn't match and ends up refused. Cutting at 5
  // rather than 6 keeps the dot: "/EXT=.txt" stores ".TXT".
  if (StartsWith(upper, "/EXT=.")) {
    settings.outputExtension = upper.substr(5);
    return;
  }
  // Each prefix ends in "=", so "/LEN=" can't match "/LENGTH=80" and the order of the table
  // doesn't matter.
  for (std::string_view prefix : kWidthPrefixes) {
    if (StartsWith(upper, prefix)) return TakeWidth(settings, upper, prefix.size(), console, shown);
  }
  if (upper == "/WRAP" || upper == "/-WRAP") {
    settings.wrap = upper == "/WRAP";
    return;
  }
  if (upper == "/ALL" || upper == "/-ALL") {
    settings.allMarkers = upper == "/ALL";
    return;
  }
  if (upper == "/QUIET") {
    settings.quiet = true;
    return;
  }
  RefuseWord(console, "Invalid option setting: ", shown);
}

void PrintNameLine(common::Console& console, std::string_view lead, std::string_view name) {
  console.Print(lead);
  console.PrintName(name);
  console.EndLine();
}

// True when both names exist and stat gives them the same device and inode (a link).
bool SameInode(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  // stat follows symbolic links, so these are caught as well as hard links. An output that doesn't
  // exist yet makes stat fail, which counts as a different file.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string BannerLine() {
  std::string line = "CELLPULL";
  // The name has 8 characters, so 51 blanks are added. A name longer than 59 would be cut here.
  line.resize(59, ' ');
  line += "Last revised 02/21/96";
  return line;
}

void PrintBanner(common::Console& console) {
  console.PrintLine(BannerLine());
  console.PrintLine("NOTE:  This is a temporary program.  It will not be supported for long.");
  console.PrintLine("See documentation for warnings.  Contact the maintainers with comments.");
  console.PrintLine();
}

void PrintSyntaxHelp(common::Console& console) {
  for (std::string_view line : kHelpLines) console.PrintLine(line);
}

bool IsFileWord(const std::string& word) {
  if (word.empty() || word.front() != '/') return false;
  std::size_t equals = word.find('=');
  std::size_t slash = word.find('/', 1);
  // "/tmp/a=b" is a path, as its second slash comes before the "=". "/EXT=.a/b" is an option, as
  // its slash comes after, and "/HELP" has no second slash at all.
  return slash != std::string::npos && (equals == std::string::npos || slash < equals);
}

namespace {

// Applies the words to `settings`, which keeps what was applied when a word ends the run.
void ApplyExtractorWords(const std::vector<std::string>& args, common::Console& console,
                         ExtractorSettings& settings) {
  for (const Word& word : CollectWords(args)) {
    // Skipping empty words also protects the front() call further down, which needs at least one
    // character.
    if (word.text.empty()) continue;
    // This test must come first: after "--", words such as "-h", "/ALL" or "HELP" are file names
    // and mustn't reach the option branches.
    if (word.fileOnly) {
      TakeFileName(settings, word.text, console);
    } else if (word.text == "-h" || word.text == "--help") {
      ShowHelp(console);
    } else if (common::LooksLikeLongOption(word.text)) {
      // A long form is read as its "/" form; an unknown one is refused as typed.
      std::optional<std::string> slash = common::TranslateLongOption(word.text, LONG_OPTIONS);
      const std::string upper = common::UpperAscii(word.text);
      if (!slash) RefuseWord(console, "Invalid option setting: ", upper);
      // The translated form selects the option while the typed form is quoted, so a refused
      // "--width=0" is reported as "--WIDTH=0", not "/WIDTH=0".
      ApplyOption(settings, common::UpperAscii(*slash), console, upper);
    } else if (word.text.front() == '/' && !IsFileWord(word.text)) {
      const std::string upper = common::UpperAscii(word.text);
      // A bare HELP in any letter case asks for help, so an input with that name has to follow
      // "--" or carry a path such as "./help".
      ApplyOption(settings, upper, console, upper);
    } else if (common::UpperAscii(word.text) == "HELP") {
      ShowHelp(console);
    } else {
      TakeFileName(settings, word.text, console);
    }
  }
  if (settings.inputFile.empty()) {
    console.PrintLine("Required parameter is missing");
    ShowHelp(console);
  }
}

// True when the output would overwrite the input.  A link to the input counts as the
// input: creating the output would empty it.  "-" on either side is compared by the file
// behind the standard stream.
bool SameFiles(const ExtractorSettings& settings) {
  const std::string& in = settings.inputFile;
  const std::string& out = settings.outputFile;
  if (common::IsStandardStream(in) || common::IsStandardStream(out))
    return common::SameStreamFile(in, out);
  // Comparing the names first catches equal names even when stat fails; the inode test then
  // catches different names for one file.
  return in == out || SameInode(in, out);
}

}  // namespace

ExtractorSettings ParseExtractorWords(const std::vector<std::string>& args,
                                      common::Console& console) {
  ExtractorSettings settings;
  ApplyExtractorWords(args, console, settings);
  return settings;
}

ExtractorSettings PreviewExtractorWords(const std::vector<std::string>& args) {
  common::StringSink unused;
  // The console writes to a local sink that is dropped on return, so refusals and help texts leave
  // no trace.
  common::Console silent(unused, common::ConsoleMode{});
  ExtractorSettings settings;
  try {
    // The settings live outside the try block, so a partial result survives. "/QUIET /BOGUS"
    // returns quiet as true, while "/BOGUS /QUIET" returns false because the first word ends the
    // loop. Exceptions other than RunEnd pass through to the caller.
    ApplyExtractorWords(args, silent, settings);
  } catch (const common::RunEnd&) {
    // The words end the run; what they set so far still decides the banner.
  }
  return settings;
}

void CheckExtractorFiles(ExtractorSettings& settings, common::Console& console,
                         common::ConsoleStream* stream) {
  const bool fromStdin = common::IsStandardStream(settings.inputFile);
  if (!fromStdin) common::EXTFSPEC(settings.inputFile, "", settings.inputFile);
  const std::string shownInput = common::ShownInputName(settings.inputFile);
  if (settings.quiet) {
    common::HoldContextLine(console, stream, "Reading: " + shownInput);
  } else {
    PrintNameLine(console, "Reading: ", shownInput);
  }
  // Standard input has no path to look up, so it skips this test.
  if (!fromStdin && common::ClassifyInput(settings.inputFile) == common::InputKind::MISSING) {
    PrintNameLine(console, "Could not find ", settings.inputFile);
    common::EndRun(0);
  }
  if (settings.outputFile.empty() && fromStdin) {
    settings.outputFile = common::STANDARD_STREAM;
  } else if (settings.outputFile.empty()) {
    // The derived name can equal the input: "a.TST" with the default extension gives "a.TST"
    // again, which the same-file check below rejects.
    settings.outputFile = common::ReplaceExtension(settings.inputFile, settings.outputExtension);
  } else if (!common::IsStandardStream(settings.outputFile)) {
    common::EXTFSPEC(settings.outputFile, "", settings.outputFile);
  }
  // Routing has to wait until the output name is final, since an omitted name may just have become
  // standard output, and it comes before "Writing: " so that line already follows the new route.
  common::RouteConsole(console, stream, common::IsStandardStream(settings.outputFile));
  if (!settings.quiet)
    PrintNameLine(console, "Writing: ", common::ShownOutputName(settings.outputFile));
  // Both names must be normalised or derived by now, and this must run before the output is
  // created, as creating it could empty the input.
  if (SameFiles(settings)) {
    console.PrintLine("Input file and output file are the same.  Rejected request.");
    ShowHelp(console);
  }
  std::string_view output = settings.outputFile;
  if (output.size() >= 2 && output.substr(output.size() - 2) == "/*") {
    common::FailIo("create", settings.outputFile, EISDIR);
  }
}

ExtractorSettings ParseExtractorOptions(const std::vector<std::string>& args,
                                        common::Console& console) {
  ExtractorSettings settings = ParseExtractorWords(args, console);
  // Parsing only returns with a non-empty input name, which this check relies on.
  CheckExtractorFiles(settings, console);
  return settings;
}

}  // namespace extractor
