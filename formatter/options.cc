/*
 * Builds the settings of a run from the gathered arguments and then from the "/=" lines at the top
 * of the input, which are applied on top of them. ParseOptions drives the work: it finds the final
 * text mode by a dry scan, applies the arguments, reads the input's lines, applies those, settles
 * the output name and hands over to ResolveSettings for the values that depend on several options.
 * Alignment travels beside the settings as letters until that last step. Refusals print a message
 * and go through ShowSyntaxHelp, which ends the run, so code after a check may rely on it. An
 * input file that cannot be found ends the run without the help.
 */
#include "formatter/options.h"

#include <sys/stat.h>

#include "common/early_end.h"
#include "common/file_spec.h"
#include "common/platform_services.h"
#include "common/std_streams.h"
#include "common/strings.h"
#include "console/logo.h"
#include "console/pause_prompt.h"
#include "formatter/decode.h"
#include "formatter/delimited_reader.h"
#include "formatter/front_door.h"
#include "formatter/long_options.h"
#include "formatter/syntax_help.h"
#include "formatter/tokenizer.h"

namespace formatter {
namespace {

// Applies to the line form only and is tested at the end of ParseOptions, where the message spells
// the number out; change both together.
constexpr int kMaxColumns = 20;
constexpr long long kSmallest = -32768;
constexpr long long kLargest = 32767;

// substr clamps at the end of the text, so a text shorter than the prefix simply compares unequal:
// "/AL" does not start with "/ALIGN=".
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

common::TextMode TextModeOf(bool utf8) {
  return utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
}

// Prints `before`, the argument in double quotes, then ends the line and shows the help.
[[noreturn]] void RefuseQuoted(RunContext& ctx, std::string_view before, std::string_view arg) {
  ctx.console.Print(before);
  ctx.console.Print("\"");
  ctx.console.PrintName(arg);
  ctx.console.PrintLine("\"");
  ShowSyntaxHelp(ctx);
}

[[noreturn]] void RefuseOption(RunContext& ctx, std::string_view arg) {
  RefuseQuoted(ctx, "Invalid option setting: ", arg);
}

[[noreturn]] void RefuseWithLine(RunContext& ctx, std::string_view line) {
  ctx.console.PrintLine(line);
  ShowSyntaxHelp(ctx);
}

// The value of a numeric option: the number rule, refused outside the 16-bit range.
int OptionNumber(RunContext& ctx, std::string_view arg, std::string_view value) {
  // The range is tested on the wide value, before the cast to int: 32767 passes and 32768 is
  // refused.
  long long number = common::NumberValue(value);
  if (number < kSmallest || number > kLargest) RefuseOption(ctx, arg);
  return static_cast<int>(number);
}

// Compares the whole value and expects it in upper case already, so an empty value or a longer
// word such as "DVX" is refused.
bool IsBorderStyle(std::string_view style) {
  for (std::string_view known : {"D", "DV", "S", "SV", "T", "TV", "B", "N"})
    if (style == known) return true;
  return false;
}

// A plain argument names the input, then the output; a third is refused.  Names keep the
// letter case they were typed in.
void ApplyFileName(RunContext& ctx, const std::string& arg, OptionPass pass) {
  Settings& s = ctx.settings;
  // ParseOptions insists on an input name before it reads the input's lines, so a name found there
  // can only become the output. Refusing "/" keeps that name free of a folder: "a.txt" is taken,
  // "../a.txt" is not.
  if (pass == OptionPass::INPUT_FILE && Contains(arg, '/')) {
    RefuseQuoted(ctx, "Invalid parameter ", common::UpperCase(arg));
  }
  if (s.inputFile.empty()) {
    s.inputFile = arg;
  } else if (s.outputFile.empty()) {
    s.outputFile = arg;
  } else {
    RefuseQuoted(ctx, "Invalid parameter ", common::UpperCase(arg));
  }
}

// "/ALIGN=c" and its qualified forms: only the character after "=" counts.
void ApplyAlignment(RunContext& ctx, AlignLetters& letters, std::string_view t) {
  // Callers have matched one of the four prefixes, so "=" is present. "/ALIGN" is 6 characters
  // long: in "/ALIGNH=R" the "=" is at 7, the qualifier is "H" and the letter is 'R'. With nothing
  // after "=" the letter is NUL, which the test below refuses.
  std::size_t eq = t.find('=');
  std::string_view qualifier = t.substr(6, eq - 6);
  char letter = eq + 1 < t.size() ? t[eq + 1] : '\0';
  // Decimal-point alignment applies to numbers only.
  const bool decimal = letter == 'D' && qualifier == "N";
  if (letter != 'R' && letter != 'L' && letter != 'C' && letter != 'J' && !decimal) {
    std::string line = "Invalid /ALIGN";
    line.append(qualifier);
    line.append("=c specification.  Must be R, L, C, or J.");
    RefuseWithLine(ctx, line);
  }
  if (qualifier.empty()) {
    letters.body = letter;
  } else if (qualifier == "H") {
    letters.header = letter;
  } else if (qualifier == "N") {
    letters.numeric = letter;
  } else {
    // Only "S" is left here, because the caller lets through no other qualifier.
    letters.stub = letter;
  }
}

// The text after the first "=".
std::string_view ValueOf(std::string_view t) {
  // Only the first "=" separates, so "/CONT==X" has the value "=X". Without any "=", npos + 1
  // wraps to 0 and the whole text comes back; callers therefore match the "=" first.
  return t.substr(t.find('=') + 1);
}

AlignCode CodeOfLetter(char letter) {
  switch (letter) {
    case 'R':
      return ALIGN_RIGHT;
    case 'C':
      return ALIGN_CENTER;
    case 'J':
      return ALIGN_JUSTIFY;
    case 'D':
      return ALIGN_DECIMAL;
    default:
      return ALIGN_LEFT;
  }
}

// The inverse of CodeOfLetter, needed by the echo because the letters themselves are not kept in
// the settings. A new alignment has to be added to both.
char LetterOfCode(AlignCode code) {
  switch (code) {
    case ALIGN_RIGHT:
      return 'R';
    case ALIGN_CENTER:
      return 'C';
    case ALIGN_JUSTIFY:
      return 'J';
    case ALIGN_DECIMAL:
      return 'D';
    default:
      return 'L';
  }
}

// Checks the column adjustment string; each item runs from its indicator up to the next
// indicator that is not the item's first character, and its number is read from that text.
bool CheckColumnAdjust(RunContext& ctx) {
  const std::string& adjust = ctx.settings.columnAdjust;
  std::string_view rest = adjust;
  while (!rest.empty()) {
    // Drops the indicator without looking at it: ApplyArguments stores only texts that begin with
    // "+", "-" or "@", and later rounds start at an indicator that was searched for.
    rest.remove_prefix(1);
    // The search starts at 1 so that a sign right after the indicator belongs to the number. For
    // "@-5+2" the rest is "-5+2", the next indicator is found at 2, the value is "-5", and the
    // following round begins at "+2".
    std::size_t next = rest.empty() ? std::string_view::npos : rest.find_first_of("+-@", 1);
    std::string_view value = rest.substr(0, next);
    long long number = common::NumberValue(value);
    // A result of 0 counts as a real zero only when its text begins with "0", so "+0" is accepted
    // while a text that merely converts to 0 is refused.
    bool unreadable = number == 0 && !StartsWith(value, "0");
    if (unreadable || number < kSmallest || number > kLargest) {
      ctx.console.Print("Invalid column adjust value \"");
      ctx.console.PrintName(value);
      ctx.console.Print("\" in /");
      ctx.console.PrintName(adjust);
      ctx.console.EndLine();
      return false;
    }
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  }
  return true;
}

// Joins a piece to a collected text: the piece alone, or the collected text without its
// leading blanks, one blank and the piece.
void JoinPiece(std::string& collected, std::string_view piece) {
  // The first piece is stored as it is; its leading blanks go only when a second one arrives. "
  // /LF" followed by " /CSV" gives "/LF  /CSV". A collected text made of blanks alone is erased
  // completely before the joining blank is added.
  if (collected.empty()) {
    collected.assign(piece);
    return;
  }
  std::size_t lead = collected.find_first_not_of(' ');
  collected.erase(0, lead == std::string::npos ? collected.size() : lead);
  collected += ' ';
  collected.append(piece);
}

std::vector<OptionArgument> SecondPassArguments(std::string_view optionText) {
  std::vector<std::string> list;
  SplitArguments(PrepareQuotes(optionText), " ", list);
  std::vector<OptionArgument> arguments;
  // Starts at 1, so element 0 of the split list is not taken as an argument. Nothing here is
  // marked fileOnly: each argument is judged by its look.
  for (std::size_t i = 1; i < list.size(); ++i) arguments.push_back({std::move(list[i]), false});
  return arguments;
}

}  // namespace

std::string PrepareQuotes(std::string_view text) {
  std::string out(text);
  // The form i + 1 < size() also holds for an empty text, where size() - 1 would wrap. The length
  // stays the same: /CONT="a b" becomes /CONT "a b", which is why /CONT and /RULE also accept
  // their value from the next argument.
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == '=' && out[i + 1] == '"') out[i] = ' ';
  return out;
}

std::vector<OptionArgument> FirstPassArguments(const OptionSources& sources) {
  std::vector<OptionArgument> arguments;
  for (std::string& word : SplitAllArguments(PrepareQuotes(sources.text), " "))
    arguments.push_back({std::move(word), false});
  // These elements are added whole, so one that contains blanks stays a single argument, unlike
  // the composed text above. Coming later, they override the options of that text.
  for (const std::string& element : sources.commandLine) arguments.push_back({element, false});
  for (const std::string& element : sources.fileNames) arguments.push_back({element, true});
  // The cut is made at the end of the list, so the names marked fileOnly are the first to be
  // dropped.
  if (arguments.size() > LAST_ARGUMENT) arguments.resize(LAST_ARGUMENT);
  return arguments;
}

// A dry scan, needed because ApplyArguments must know the final text mode before it can upper-case
// or decode anything. Its skipping has to match what ApplyArguments consumes: in "/CONT /UTF8" the
// second word is a continuation value and must not switch the mode, whereas in "/RULE /UTF8" it is
// an option and does.
bool Utf8AfterArguments(const std::vector<OptionArgument>& arguments, bool before) {
  bool utf8 = before;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument& arg = arguments[i];
    if (arg.text.empty() || arg.fileOnly) continue;
    const std::string typed = common::SlashForm(arg.text, LONG_OPTIONS);
    if (IsFileWord(typed)) continue;
    // ASCII upper-casing is enough for the words compared here, and the mode that the full
    // upper-casing needs is what this scan is still finding.
    const std::string t = common::UpperAscii(typed);
    const bool hasNext = i + 1 < arguments.size() && !arguments[i + 1].fileOnly;
    if (t == "/UTF8" || t == "/-UTF8") {
      utf8 = t == "/UTF8";
    } else if (t == "/CONT" && hasNext) {
      ++i;
    } else if (t == "/RULE" && hasNext &&
               !StartsWith(common::SlashForm(arguments[i + 1].text, LONG_OPTIONS), "/")) {
      ++i;
    }
  }
  return utf8;
}

// Arguments are applied in order, so a later option overwrites an earlier one. The order of the
// tests matters too: the column adjustment test near the end accepts whatever begins with "/-", so
// a new negated option such as "/-LF" must be tested above it, and the plain "/" refusal must stay
// behind every known option.
void ApplyArguments(RunContext& ctx, AlignLetters& letters,
                    const std::vector<OptionArgument>& arguments, OptionPass pass,
                    common::TextMode mode) {
  Settings& s = ctx.settings;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument& arg = arguments[i];
    if (arg.text.empty()) continue;
    if (arg.fileOnly) {
      ApplyFileName(ctx, arg.text, pass);
      continue;
    }
    // A long form is read as its "/" form; messages quote the argument as typed.
    const std::string typed = common::SlashForm(arg.text, LONG_OPTIONS);
    if (IsFileWord(typed)) {
      ApplyFileName(ctx, typed, pass);
      continue;
    }
    // The argument after /CONT or /RULE; never one that came after "--".
    const OptionArgument* next = nullptr;
    if (i + 1 < arguments.size() && !arguments[i + 1].fileOnly) next = &arguments[i + 1];
    // Values taken from the next argument keep their case only in an input file's lines.
    auto nextValue = [&]() {
      // `next` is dereferenced without a test, so it must be checked for null before this is
      // called.
      return pass == OptionPass::COMMAND ? common::UpperCase(next->text, mode) : next->text;
    };

    // `t` is what the tests match, in slash form; `shown` is what the messages quote, in the form
    // the user typed.
    const std::string t = common::UpperCase(typed, mode);
    const std::string shown = common::UpperCase(arg.text, mode);
    if (common::LooksLikeLongOption(t)) RefuseOption(ctx, shown);  // an unknown long form
    if (t == "/?" || t == "/HELP" || t == "HELP") {
      ShowSyntaxHelp(ctx);
    } else if (StartsWith(t, "/ALIGN=") || StartsWith(t, "/ALIGNH=") || StartsWith(t, "/ALIGNN=") ||
               StartsWith(t, "/ALIGNS=")) {
      ApplyAlignment(ctx, letters, t);
    } else if (StartsWith(t, "/BORDER=") || StartsWith(t, "/BORDERS=")) {
      std::string_view style = ValueOf(t);
      if (!IsBorderStyle(style)) {
        RefuseWithLine(ctx,
                       "Invalid /BORDER=c specification.  Must be D, S, T, B, N, DV, SV, or TV.");
      }
      s.border = std::string(style);
    } else if (StartsWith(t, "/BUFF=")) {
      int buffer = OptionNumber(ctx, shown, ValueOf(t));
      if (buffer < 0) RefuseOption(ctx, shown);  // the borders need 0 or more
      s.buffer = buffer;
    } else if (StartsWith(t, "/CONT=")) {
      // The value is cut from the upper-cased argument, so "/CONT=ab" stores "AB" in both passes.
      // Only a value given as a separate argument can keep its case.
      s.continuation = DecodeText(ValueOf(t), mode);
    } else if (t == "/CONT") {
      s.continuation = next != nullptr ? DecodeText(nextValue(), mode) : std::string();
      // Steps over the value so that the loop does not read it again as an option or a file name.
      // A /CONT at the end of the list has no value and clears the continuation.
      if (next != nullptr) ++i;
    } else if (t == "/DEBUG") {
      s.debug = true;
    } else if (t == "/-DEBUG") {
      s.debug = false;
    } else if (t == "/EJECT") {
      s.eject = true;
    } else if (t == "/-EJECT") {
      s.eject = false;
    } else if (StartsWith(t, "/EXT=.")) {
      // An extension holding "/" would let the option text choose another folder.
      if (Contains(t.substr(5), '/')) RefuseOption(ctx, shown);
      // Position 5 is the dot itself, so "/EXT=.txt" stores ".TXT". An extension typed without the
      // dot does not match this branch and is refused further down.
      s.outputExtension = t.substr(5);
    } else if (t == "/-I" || (StartsWith(t, "/I") && Contains(t, '.'))) {
      // The init file choice, made by the option sources.
    } else if (StartsWith(t, "/LEN=") || StartsWith(t, "/LENGTH=") || StartsWith(t, "/WID=") ||
               StartsWith(t, "/WIDTH=")) {
      s.width = OptionNumber(ctx, shown, ValueOf(t));
    } else if (StartsWith(t, "/PAGE=")) {
      s.pageLength = OptionNumber(ctx, shown, ValueOf(t));
      if (s.pageLength < 0) {
        RefuseWithLine(ctx, "Invalid page length.  Must be greater 0 (continuous) or more.");
      }
    } else if (StartsWith(t, "/PAGEW=")) {
      s.pageWidth = OptionNumber(ctx, shown, ValueOf(t));
      // Zero is refused as well as negatives, because a page width of 0 means "not given" to
      // ParseOptions, which then copies the line width.
      if (s.pageWidth <= 0) RefuseWithLine(ctx, "Invalid page width.  Must be positive integer.");
    } else if (t == "/RULE") {
      if (next != nullptr && StartsWith(common::SlashForm(next->text, LONG_OPTIONS), "/")) {
        s.rule = "-";  // the next argument is an option of its own
      } else {
        // With no argument after it, /RULE sets an empty rule. That differs from the single NUL
        // character which ResolveSettings replaces by a default.
        s.rule = next != nullptr ? DecodeText(nextValue(), mode) : std::string();
        if (next != nullptr) ++i;
      }
    } else if (StartsWith(t, "/RULE=")) {
      s.rule = DecodeText(ValueOf(t), mode);
    } else if (t == "/UTF8" || t == "/-UTF8") {
      s.utf8 = t == "/UTF8";
    } else if (t == "/LF" || t == "/-LF") {
      s.lineFeedOnly = t == "/LF";
    } else if (t == "/TSV") {
      s.inputForm = InputForm::TSV;
    } else if (t == "/CSV") {
      s.inputForm = InputForm::CSV;
      // Set again explicitly, so that a plain "/CSV" undoes the delimiter of an earlier "/CSV=;".
      s.csvDelimiter = ',';
    } else if (StartsWith(t, "/CSV=")) {
      // One character, upper-cased as every option value is.
      if (t.size() != 6) RefuseOption(ctx, shown);
      s.inputForm = InputForm::CSV;
      // "/CSV=" takes 5 bytes, so the size test admits exactly one byte of value, found at
      // position 5. A character that needs several bytes in UTF-8 is refused by the same test.
      s.csvDelimiter = t[5];
    } else if (t == "/HTML") {
      s.inputForm = InputForm::HTML;
    } else if (t == "/QUIET") {
      s.quiet = true;
    } else if (t.size() >= 2 && t[0] == '/' && IsDigit(t[1])) {
      // "/12" gives 12. The limit of kMaxColumns has to wait until the input form is known, since
      // it concerns the line form alone.
      s.columnCount = OptionNumber(ctx, shown, std::string_view(t).substr(1));
    } else if (t.size() >= 2 && t[0] == '/' && (t[1] == '+' || t[1] == '-' || t[1] == '@')) {
      // Stored without the slash and unchecked; CheckColumnAdjust judges it once both passes are
      // over. An unknown word beginning with "/-" ends up here too. A second adjustment replaces
      // the first rather than adding to it.
      s.columnAdjust = t.substr(1);
    } else if (t[0] == '/') {
      RefuseOption(ctx, shown);
    } else {
      ApplyFileName(ctx, arg.text, pass);
    }
  }
}

namespace {

// A "/=" line adds to the options when its text begins with "/", to the caption otherwise.
void TakeOptionLine(InputOptionLines& found, std::string_view line) {
  if (!StartsWith(line, "/=")) return;
  std::string_view rest = line.substr(2);
  std::string_view text = common::TrimLeading(rest);
  if (StartsWith(text, "/")) {
    // Option text keeps the blanks that follow "/=", the caption does not: "/= /LF" yields " /LF",
    // while "/=  Prices" yields "Prices".
    JoinPiece(found.optionText, rest);
  } else {
    JoinPiece(found.caption, text);
  }
}

}  // namespace

InputOptionLines ReadInputOptionLines(common::LineSource& input, bool skipByteOrderMark) {
  InputOptionLines found;
  std::string_view line;
  // Only a line that begins with "<" or "/" can matter here; the first may open with a
  // byte order mark.
  bool more = input.ReadLineView(line);
  // Has to come before the look at the first character, otherwise a "/=" line behind the mark
  // would be passed over.
  if (more && skipByteOrderMark) line = common::WithoutByteOrderMark(line);
  if (more && (line.empty() || (line[0] != '<' && line[0] != '/'))) {
    more = input.ReadLineStartingWith("</", line);
  }
  for (; more; more = input.ReadLineStartingWith("</", line)) {
    if (StartsWith(line, "<TABLE>")) {
      found.tableMarkupSeen = true;
      break;
    }
    // Ends the reading without setting tableMarkupSeen, so the column count is still required.
    if (StartsWith(line, "</TABLE>")) break;
    TakeOptionLine(found, line);
  }
  return found;
}

// Which lines count depends on the form and delimiter passed in, so ParseOptions reads again when
// the input's own lines change either of them.
InputOptionLines ReadDelimitedOptionLines(common::InputFile& input, const Settings& settings) {
  InputOptionLines found;
  DelimitedReader reader(settings.inputForm, settings.csvDelimiter,
                         FillFrom(input, settings.skipByteOrderMark));
  DelimitedRecord record;
  ReadPreamble(reader, record, [&found](std::string_view line) { TakeOptionLine(found, line); });
  return found;
}

std::string FinishCaption(std::string_view joined, std::string_view continuation,
                          common::TextMode mode) {
  if (joined.empty()) return {};
  // Decoding comes first because a continuation given by /CONT was itself decoded when it was
  // stored; only then do the two sides match.
  std::string caption = DecodeText(joined, mode);
  if (!continuation.empty()) common::REPLACST(caption, continuation, "");
  common::REPLACST(caption, "\r\n", std::string(1, LINE_BREAK_MARK));
  return caption;
}

bool SameFile(const std::string& input, const std::string& output) {
  if (common::IsStandardStream(input) || common::IsStandardStream(output))
    return common::SameStreamFile(input, output);
  if (input == output) return true;
  struct stat in {};
  struct stat out {};
  // An output that does not exist yet cannot be the input under another name, so a failing stat
  // means "different".
  if (::stat(output.c_str(), &out) != 0 || ::stat(input.c_str(), &in) != 0) return false;
  // stat follows links, so this also catches symbolic links, hard links and different spellings
  // such as "a" and "./a".
  return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Call it once the options of both passes are in place: the default rule depends on the final
// border and on /UTF8. On false the border start and the rule have not been set.
bool ResolveSettings(RunContext& ctx, const AlignLetters& letters) {
  Settings& s = ctx.settings;
  s.alignDefault = CodeOfLetter(letters.body);
  s.alignHeader = CodeOfLetter(letters.header);
  s.alignNumeric = CodeOfLetter(letters.numeric);
  s.alignStub = CodeOfLetter(letters.stub);
  if (!CheckColumnAdjust(ctx)) return false;

  const std::string& b = s.border;
  if (b == "T" || b == "TV") {
    s.borderSetStart = 1;
  } else if (b == "S" || b == "SV") {
    s.borderSetStart = 6;
  } else if (b == "D" || b == "DV") {
    s.borderSetStart = 11;
  } else {
    // "B" and "N" end up here; the "V" styles share the start of their plain forms above.
    s.borderSetStart = 16;
  }
  // A single NUL marks a rule that is still to be chosen. The counted constructor is needed, since
  // a "\0" literal would make an empty string and so match a rule deliberately left empty.
  if (s.rule == std::string(1, '\0')) {
    if (b == "T" || b == "TV") {
      s.rule = "-";
    } else if (b == "N") {
      s.rule.clear();
    } else if (b == "B") {
      s.rule = " ";
    } else {
      s.rule = s.utf8 ? "\u2500" : "\xC4";  // a single horizontal line
    }
  }
  return true;
}

std::string SettingsEchoTail(const Settings& s) {
  std::string tail;
  switch (s.inputForm) {
    case InputForm::TSV:
      tail += " /TSV";
      break;
    case InputForm::CSV:
      // A comma is what plain "/CSV" means, so only another delimiter is spelled out.
      tail += s.csvDelimiter == ',' ? std::string(" /CSV") : std::string(" /CSV=") + s.csvDelimiter;
      break;
    case InputForm::HTML:
      tail += " /HTML";
      break;
    case InputForm::LINES:
      break;
  }
  if (s.utf8) tail += " /UTF8";
  if (s.lineFeedOnly) tail += " /LF";
  return tail;
}

// Meant to run after ResolveSettings, because it prints the alignment codes and the rule that are
// set there.
void PrintSettingsEcho(RunContext& ctx) {
  const Settings& s = ctx.settings;
  common::Console& out = ctx.console;
  out.Print("Other parms: /EXT=");
  out.PrintData(s.outputExtension);
  out.Print(" /BORDER=");
  out.PrintData(s.border);
  // The leading std::string makes each "+" a string concatenation; a literal plus a char would be
  // pointer arithmetic.
  out.Print(std::string(" /ALIGN=") + LetterOfCode(s.alignDefault) +
            " /ALIGNH=" + LetterOfCode(s.alignHeader) + " /ALIGNS=" + LetterOfCode(s.alignStub) +
            " /ALIGNN=" + LetterOfCode(s.alignNumeric));
  out.EndLine();
  out.Print("             /WIDTH=" + common::IntToText(s.width) +
            " /PAGE=" + common::IntToText(s.pageLength) +
            " /PAGEW=" + common::IntToText(s.pageWidth) + (s.eject ? " /EJECT" : " /-EJECT") +
            " /BUFF=" + common::IntToText(s.buffer) + " /CONT=");
  out.PrintData(s.continuation);
  out.Print(" /RULE=");
  out.PrintData(s.rule);
  out.Print(SettingsEchoTail(s));
  out.EndLine();
}

void ShowSyntaxHelp(RunContext& ctx) {
  std::string logo;
  // Off a terminal the logo stays empty and the notice is printed around nothing.
  if (ctx.console.IsTerminal()) logo = console::LoadLogo("SIGLOGO.ADD", 1, ctx.programPath);
  ctx.console.Print(HELP_NOTICE_START);
  ctx.console.PrintData(logo);
  ctx.console.PrintLine(HELP_NOTICE_END);
  for (std::string_view line : HELP_PAGE_ONE) ctx.console.PrintLine(line);
  console::PausePrompt(ctx.console, ctx.keyboard, "-- more --", true);
  for (std::string_view line : HELP_PAGE_TWO) ctx.console.PrintLine(line);
  console::PausePrompt(ctx.console, ctx.keyboard, "-- more --", true);
  for (std::string_view line : HELP_PAGE_THREE) ctx.console.PrintLine(line);
  common::EndRun(EXIT_USAGE);
}

namespace {

// The option lines of the input at `path` for the form of `settings`.
InputOptionLines ReadOptionLinesFor(const Settings& settings, const std::string& path,
                                    std::string_view shownName) {
  // Opens the path afresh on each call, and ParseOptions may call twice, so the path must be
  // readable from the start again. For streamed input that is the spool's path.
  common::InputFile input;
  input.Open(path, shownName);
  InputOptionLines lines = IsDelimitedForm(settings.inputForm)
                               ? ReadDelimitedOptionLines(input, settings)
                               : ReadInputOptionLines(input, settings.skipByteOrderMark);
  input.Close();
  return lines;
}

void ApplyInputOptionLines(RunContext& ctx, AlignLetters& letters, const InputOptionLines& lines,
                           common::TextMode mode) {
  Settings& s = ctx.settings;
  s.tableMarkupSeen = lines.tableMarkupSeen;
  // Done before the input's own options are applied, so the continuation removed is the one in
  // force from the first pass. A /CONT among the input's lines does not alter the caption.
  s.caption = FinishCaption(lines.caption, s.continuation, mode);
  if (!lines.optionText.empty()) {
    ApplyArguments(ctx, letters, SecondPassArguments(lines.optionText), OptionPass::INPUT_FILE,
                   mode);
  }
}

}  // namespace

void ParseOptions(RunContext& ctx) {
  ctx.settings = Settings{};
  // `s` stays bound to ctx.settings, so assigning a whole Settings to it further down replaces the
  // settings of the run.
  Settings& s = ctx.settings;
  AlignLetters letters;

  OptionSources sources = GatherOptions(ctx);
  if (sources.help) ShowSyntaxHelp(ctx);
  const std::vector<OptionArgument> firstPass = FirstPassArguments(sources);
  // Upper-casing and decoding follow /UTF8 as it stands at the end of option handling:
  // the first pass is read with what it sets, and again should the input's lines change it.
  bool utf8 = Utf8AfterArguments(firstPass, false);
  ApplyArguments(ctx, letters, firstPass, OptionPass::COMMAND, TextModeOf(utf8));
  // Fixed by the first pass: a /UTF8 or /-UTF8 inside the input does not change it, and the reset
  // below carries it over.
  s.skipByteOrderMark = s.utf8;
  ctx.console.SetUtf8Text(s.utf8);

  if (s.inputFile.empty()) RefuseWithLine(ctx, "Input file name required.");
  // Routed before the first message, from the names known so far, and routed again below when the
  // output name is final.
  RouteConsole(ctx, common::WritesStandardOutput(s.inputFile, s.outputFile));
  const bool fromStdin = common::IsStandardStream(s.inputFile);
  if (!fromStdin) common::EXTFSPEC(s.inputFile, "", s.inputFile);
  const std::string shownInput = common::ShownInputName(s.inputFile);
  const common::InputKind kind =
      fromStdin ? common::InputKind::STREAM : common::ClassifyInput(s.inputFile);
  if (kind == common::InputKind::MISSING) {
    ctx.console.Print("InFile:  ");
    ctx.console.PrintName(shownInput);
    ctx.console.PrintLine("  Could not find infile");
    common::EndRun(EXIT_NO_INPUT);
  }
  if (s.quiet) {
    common::HoldContextLine(ctx.console, ctx.consoleStream,
                            "InFile:  " + shownInput + "  Scanning...");
  } else {
    ctx.console.Print("InFile:  ");
    ctx.console.PrintName(shownInput);
    ctx.console.PrintLine("  Scanning...");
  }

  {
    common::InputFile input;
    if (kind == common::InputKind::STREAM) {
      // Read once as it comes: copied aside, since the input is read once more to scan it.
      if (fromStdin) {
        input.OpenStandardInput(shownInput);
      } else {
        input.Open(s.inputFile, shownInput);
      }
      if (input.IsTerminal()) ctx.keyboard.Release();  // the keys are the input's lines now
      ctx.spool.Fill(input);
      input.Close();
    }
  }
  // From here on streamed input is read from its copy, while messages still use shownInput.
  const std::string optionSource = ctx.spool.Holds() ? ctx.spool.Path() : s.inputFile;
  InputOptionLines lines = ReadOptionLinesFor(s, optionSource, shownInput);
  if (Utf8AfterArguments(SecondPassArguments(lines.optionText), s.utf8) != utf8) {
    // The input's lines change /UTF8: the first pass is read again with its final value.
    utf8 = !utf8;
    const bool skipByteOrderMark = s.skipByteOrderMark;
    // Starting over is essential: with the input name still set, ApplyFileName would take the same
    // name as the output when the first pass is applied again.
    s = Settings{};
    letters = AlignLetters{};
    ApplyArguments(ctx, letters, firstPass, OptionPass::COMMAND, TextModeOf(utf8));
    // The reset brought back the name as typed, so it is normalised once more.
    if (!fromStdin) common::EXTFSPEC(s.inputFile, "", s.inputFile);
    s.skipByteOrderMark = skipByteOrderMark;
  }
  const common::TextMode mode = TextModeOf(utf8);
  // Kept from before the input's lines are applied, so that they can be undone if they have to be
  // read differently.
  const Settings commandSettings = s;
  const AlignLetters commandLetters = letters;
  ApplyInputOptionLines(ctx, letters, lines, mode);
  // In the delimited forms only the lines before the first data line are options: when the
  // input's own lines choose another form, they are read again for it.
  if (IsDelimitedForm(s.inputForm) != IsDelimitedForm(commandSettings.inputForm) ||
      (IsDelimitedForm(s.inputForm) && (s.inputForm != commandSettings.inputForm ||
                                        s.csvDelimiter != commandSettings.csvDelimiter))) {
    const Settings chosen = s;
    // Undoes the first application; otherwise an output name among the lines would meet itself on
    // the second one and be refused as a third file name.
    s = commandSettings;
    letters = commandLetters;
    s.inputForm = chosen.inputForm;
    s.csvDelimiter = chosen.csvDelimiter;
    lines = ReadOptionLinesFor(s, optionSource, shownInput);
    // The chosen form served only for the reading. The command's form is put back, and the lines
    // just read set the form anew as they are applied. With "/= /CSV" on top of a file, "/=" lines
    // below the first data line no longer count.
    s.inputForm = commandSettings.inputForm;
    s.csvDelimiter = commandSettings.csvDelimiter;
    ApplyInputOptionLines(ctx, letters, lines, mode);
  }
  ctx.console.SetUtf8Text(s.utf8);

  // The delimited and HTML forms take their columns from the input.
  const bool lineForm = s.inputForm == InputForm::LINES;
  if (lineForm && s.columnCount == 0 && !s.tableMarkupSeen)
    RefuseWithLine(ctx, "Required column count missing.");
  if (common::IsStandardStream(s.outputFile)) {
    // Standard output: no name to normalise.
  } else if (!s.outputFile.empty()) {
    common::EXTFSPEC(s.outputFile, "", s.outputFile);
  } else if (fromStdin) {
    // Standard input has no name to derive an output name from, so its result goes to standard
    // output.
    s.outputFile = common::STANDARD_STREAM;
  } else {
    s.outputFile = common::ReplaceExtension(s.inputFile, s.outputExtension);
  }
  if (lineForm && s.columnCount > kMaxColumns)
    RefuseWithLine(ctx, "Program limited to handling 20 columns");
  // Must precede the comparison: with a width of 80, a page width not given becomes 80 and passes,
  // while /PAGEW=60 is refused.
  if (s.pageWidth == 0) s.pageWidth = s.width;
  if (s.pageWidth < s.width) {
    RefuseWithLine(ctx, "Invalid /PAGEW=n setting; must be greater or equal to /WIDTH=n setting.");
  }
  RouteConsole(ctx, common::IsStandardStream(s.outputFile));
  if (!s.quiet) {
    ctx.console.Print("Outfile: ");
    ctx.console.PrintName(common::ShownOutputName(s.outputFile));
    ctx.console.EndLine();
  }
  // Compared once both names are final, and before this function's caller can go on to write the
  // output.
  if (SameFile(s.inputFile, s.outputFile)) {
    RefuseWithLine(ctx, "Input file and output file are the same.  Rejected request.");
  }
  // The message for a bad adjustment is already printed, so only the help is left to show.
  if (!ResolveSettings(ctx, letters)) ShowSyntaxHelp(ctx);
  if (!s.quiet) PrintSettingsEcho(ctx);
}

}  // namespace formatter
