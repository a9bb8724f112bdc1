/*
 * Runs ParseOptions on small argument lists, input files, an init file and a variable, then checks
 * the resulting settings, the end status and the text shown. Each run lives in an OptionTestRun
 * with a directory of its own; files, variables and arguments must be in place before Parse is
 * called, because parsing reads them and either returns or throws RunEnd. Two tables drive the
 * accepted and the refused command lines, and single tests cover links, help, source precedence
 * and the settings echo. The last two tests bypass ParseOptions and call ShowSyntaxHelp and
 * ReadInputOptionLines directly.
 */
#include "formatter/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/early_end.h"
#include "common/files.h"
#include "formatter/option_test_run.h"
#include "formatter/syntax_help.h"

namespace formatter {
namespace {

// Marks a run in which ParseOptions came back without throwing. It must differ from the statuses
// that RunEnd carries here, or a refused run would pass for an accepted one.
constexpr int kReturned = -1;

// What one parse left behind, copied out of the run so that a test can compare it after the run
// has changed or been parsed again.
struct Outcome {
  int status = kReturned;  // the RunEnd status, or kReturned
  // Everything shown up to the end of the parse, including lines printed before an error ended it.
  std::string shown;
  // Filled for a refused run too, where it holds whatever the context contained when RunEnd was
  // thrown. The tests therefore check the status before they rely on a setting.
  Settings settings;
};

// Turns both ways a parse can end into one value: a normal return leaves the status at kReturned,
// a RunEnd replaces it. Another kind of exception is not caught and fails the test. The run is
// taken by reference and stays usable, so a test may set new arguments and parse again.
Outcome Parse(OptionTestRun& run) {
  Outcome outcome;
  try {
    ParseOptions(run.ctx);
  } catch (const common::RunEnd& end) {
    outcome.status = end.status;
  }
  // Read after the catch, so that both endings deliver their text and settings.
  outcome.shown = run.Shown();
  outcome.settings = run.ctx.settings;
  return outcome;
}

// "{D}" in an argument or expected text stands for the run's directory.
std::string WithDir(std::string text, const std::string& dir) {
  // The search resumes behind the inserted directory, so a directory name that itself contained
  // "{D}" would not be expanded again and the loop must end. With the directory "/tmp/r",
  // "{D}/in.txt" becomes "/tmp/r/in.txt" and the next search starts at index 6.
  for (std::size_t p = text.find("{D}"); p != std::string::npos;
       p = text.find("{D}", p + dir.size()))
    text.replace(p, 3, dir);
  return text;
}

// Gives a setting as text, so that a table row can hold expectations of different types as plain
// strings. Booleans read "true" or "false", and alignments and the input form appear as their
// numbers: a row that expects right alignment says "5", not "R". A setting needs an entry here
// before a row can name it.
std::string Field(const Settings& s, const std::string& name) {
  // Built on the first call and kept for later ones. The lambdas capture nothing, which is what
  // lets them convert to plain function pointers.
  static const std::map<std::string, std::string (*)(const Settings&)> fields = {
      {"inputFile", [](const Settings& s) { return s.inputFile; }},
      {"outputFile", [](const Settings& s) { return s.outputFile; }},
      {"columnCount", [](const Settings& s) { return std::to_string(s.columnCount); }},
      {"width", [](const Settings& s) { return std::to_string(s.width); }},
      {"pageLength", [](const Settings& s) { return std::to_string(s.pageLength); }},
      {"pageWidth", [](const Settings& s) { return std::to_string(s.pageWidth); }},
      {"eject", [](const Settings& s) { return std::string(s.eject ? "true" : "false"); }},
      {"debug", [](const Settings& s) { return std::string(s.debug ? "true" : "false"); }},
      {"buffer", [](const Settings& s) { return std::to_string(s.buffer); }},
      {"continuation", [](const Settings& s) { return s.continuation; }},
      {"rule", [](const Settings& s) { return s.rule; }},
      {"border", [](const Settings& s) { return s.border; }},
      {"borderSetStart", [](const Settings& s) { return std::to_string(s.borderSetStart); }},
      {"alignDefault", [](const Settings& s) { return std::to_string(s.alignDefault); }},
      {"alignHeader", [](const Settings& s) { return std::to_string(s.alignHeader); }},
      {"alignNumeric", [](const Settings& s) { return std::to_string(s.alignNumeric); }},
      {"alignStub", [](const Settings& s) { return std::to_string(s.alignStub); }},
      {"columnAdjust", [](const Settings& s) { return s.columnAdjust; }},
      {"caption", [](const Settings& s) { return s.caption; }},
      {"outputExtension", [](const Settings& s) { return s.outputExtension; }},
      {"tableMarkupSeen",
       [](const Settings& s) { return std::string(s.tableMarkupSeen ? "true" : "false"); }},
      {"inputForm",
       [](const Settings& s) { return std::to_string(static_cast<int>(s.inputForm)); }},
      {"csvDelimiter", [](const Settings& s) { return std::string(1, s.csvDelimiter); }},
      {"utf8", [](const Settings& s) { return std::string(s.utf8 ? "true" : "false"); }},
      {"lineFeedOnly",
       [](const Settings& s) { return std::string(s.lineFeedOnly ? "true" : "false"); }},
      {"quiet", [](const Settings& s) { return std::string(s.quiet ? "true" : "false"); }},
  };
  // A misspelt name in a row gives the text "no field ..." instead of an exception, so the
  // comparison fails and its message shows the wrong name.
  auto it = fields.find(name);
  return it == fields.end() ? "no field " + name : it->second(s);
}

// A run that is accepted: the settings named get the values given.
struct AcceptCase {
  // Becomes the last part of the test's name, so it must be unique within the table and made of
  // letters, digits and underscores only, as GoogleTest requires.
  const char* name;
  // The command line without the program name. "{D}" is replaced just before the parse, since the
  // directory is not known when the table is built.
  std::vector<std::string> args;
  std::string input;                                          // the content of in.txt
  // Settings left out of this list are not checked, so a row proves nothing about side effects on
  // them.
  std::vector<std::pair<std::string, std::string>> expected;  // field, value
  // Stands last with a default so that rows can leave it out; a row sets it when the input file's
  // own name matters.
  const char* inputName = "in.txt";                           // the file that holds `input`
};

// Empty on purpose: it only ties the parameter type to the tests, and each test builds its own
// run.
class AcceptedOptionsTest : public ::testing::TestWithParam<AcceptCase> {};

// Writes the input file, expands the arguments, parses, and compares just the fields that the row
// names. The row's expected values are expanded with the same directory as its arguments.
TEST_P(AcceptedOptionsTest, SetsTheSettings) {
  const AcceptCase& c = GetParam();
  OptionTestRun run;
  // Written even when the content is empty, because a missing input file would end the parse with
  // EXIT_NO_INPUT.
  run.dir.WriteFile(c.inputName, c.input);
  for (const std::string& arg : c.args) run.ctx.args.push_back(WithDir(arg, run.dir.Path()));
  Outcome outcome = Parse(run);
  // Stops here on a refusal: the settings of an aborted parse would only add misleading failures.
  // The shown text is printed because it holds the parser's message.
  ASSERT_EQ(outcome.status, kReturned) << outcome.shown;
  for (const auto& [field, value] : c.expected)
    EXPECT_EQ(Field(outcome.settings, field), WithDir(value, run.dir.Path())) << field;
}

// Builds exactly one argument more than the parser accepts: two at the start, /DEBUG repeated
// until there are 20, then /WIDTH=50 as number 21. Its row expects a width of 80, the default,
// which shows that the extra argument is dropped silently and does not cause an error.
std::vector<std::string> TwentyOneArguments() {
  std::vector<std::string> args = {"in.txt", "/3"};
  while (args.size() < 20) args.push_back("/DEBUG");
  args.push_back("/WIDTH=50");
  return args;
}

// Some rows need working out. "/RULE=\042&H2A" gives "**", since decimal 42 and hexadecimal 2A are
// both the asterisk. "/CONT=&h41b" is upper-cased and decoded to "AB". Halves round to the even
// number: 70.5 to 70, 71.5 to 72. In CaptionUsesFirstPassContinuation the caption loses the "++"
// in force before the option lines were applied, and keeps "__", although "__" is the final
// setting. The expected text of CaptionDecodedWithBreaks is split into several literals because
// "\x01b" would be read as one hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, AcceptedOptionsTest,
    ::testing::Values(
        AcceptCase{"Defaults",
                   {"in.txt", "/3"},
                   "",
                   {{"inputFile", "{D}/in.txt"},
                    {"outputFile", "{D}/in.TAB"},
                    {"columnCount", "3"},
                    {"width", "80"},
                    {"pageLength", "0"},
                    {"pageWidth", "80"},
                    {"eject", "true"},
                    {"debug", "false"},
                    {"buffer", "1"},
                    {"continuation", "__"},
                    {"rule", "\xC4"},
                    {"border", "D"},
                    {"borderSetStart", "11"},
                    {"alignDefault", "2"},
                    {"alignHeader", "4"},
                    {"alignNumeric", "5"},
                    {"alignStub", "2"},
                    {"columnAdjust", ""},
                    {"caption", ""},
                    {"tableMarkupSeen", "false"}}},
        AcceptCase{"LetterCaseOfOptions",
                   {"in.txt", "/3", "/align=r", "/Border=dv"},
                   "",
                   {{"alignDefault", "5"}, {"border", "DV"}, {"borderSetStart", "11"}}},
        AcceptCase{"OnlyFirstAlignLetterCounts",
                   {"in.txt", "/3", "/ALIGN=RIGHT"},
                   "",
                   {{"alignDefault", "5"}}},
        AcceptCase{"QualifiedAlignments",
                   {"in.txt", "/3", "/ALIGNH=J", "/ALIGNN=J", "/ALIGNS=C"},
                   "",
                   {{"alignHeader", "3"},
                    {"alignNumeric", "3"},
                    {"alignStub", "4"},
                    {"alignDefault", "2"}}},
        AcceptCase{"BordersAlias",
                   {"in.txt", "/3", "/BORDERS=SV"},
                   "",
                   {{"border", "SV"}, {"borderSetStart", "6"}, {"rule", "\xC4"}}},
        AcceptCase{"TextBorders",
                   {"in.txt", "/3", "/BORDER=TV"},
                   "",
                   {{"borderSetStart", "1"}, {"rule", "-"}}},
        AcceptCase{"BlankBorders",
                   {"in.txt", "/3", "/BORDER=B"},
                   "",
                   {{"borderSetStart", "16"}, {"rule", " "}}},
        AcceptCase{"NoBorders",
                   {"in.txt", "/3", "/BORDER=N"},
                   "",
                   {{"borderSetStart", "16"}, {"rule", ""}}},
        AcceptCase{"GivenRuleIsKept",
                   {"in.txt", "/3", "/BORDER=N", "/RULE=\\042&H2A"},
                   "",
                   {{"rule", "**"}}},
        AcceptCase{"Buffer", {"in.txt", "/3", "/BUFF=0"}, "", {{"buffer", "0"}}},
        AcceptCase{
            "ContinuationIsDecoded", {"in.txt", "/3", "/CONT=&h41b"}, "", {{"continuation", "AB"}}},
        AcceptCase{"ContinuationFromNextElement",
                   {"in.txt", "/3", "/CONT", "a b"},
                   "",
                   {{"continuation", "A B"}}},
        AcceptCase{"ContinuationElementWithBlank",
                   {"in.txt", "/3", "/CONT=a b"},
                   "",
                   {{"continuation", "A B"}}},
        AcceptCase{"ContinuationLast", {"in.txt", "/3", "/CONT"}, "", {{"continuation", ""}}},
        AcceptCase{"ContinuationTakesFileWord",
                   {"in.txt", "/3", "/CONT", "/a/b"},
                   "",
                   {{"continuation", "/A/B"}, {"outputFile", "{D}/in.TAB"}}},
        AcceptCase{"Switches",
                   {"in.txt", "/3", "/DEBUG", "/-EJECT"},
                   "",
                   {{"debug", "true"}, {"eject", "false"}}},
        AcceptCase{"SwitchesReversed",
                   {"in.txt", "/3", "/DEBUG", "/-EJECT", "/-DEBUG", "/EJECT"},
                   "",
                   {{"debug", "false"}, {"eject", "true"}}},
        AcceptCase{"Extension",
                   {"in.txt", "/3", "/EXT=.lst"},
                   "",
                   {{"outputExtension", ".LST"}, {"outputFile", "{D}/in.LST"}}},
        AcceptCase{"ExtensionNotAddedToGivenOutput",
                   {"in.txt", "Out", "/3", "/EXT=.LST"},
                   "",
                   {{"outputFile", "{D}/Out"}}},
        AcceptCase{
            "InitChoicesPassedOver", {"in.txt", "/3", "/-I", "/IOTHER.INI"}, "", {{"width", "80"}}},
        AcceptCase{"Len", {"in.txt", "/3", "/LEN=70"}, "", {{"width", "70"}, {"pageWidth", "70"}}},
        AcceptCase{"Length", {"in.txt", "/3", "/LENGTH=70"}, "", {{"width", "70"}}},
        AcceptCase{"Wid", {"in.txt", "/3", "/WID=70"}, "", {{"width", "70"}}},
        AcceptCase{"HalfGoesToEvenDown", {"in.txt", "/3", "/WIDTH=70.5"}, "", {{"width", "70"}}},
        AcceptCase{"HalfGoesToEvenUp", {"in.txt", "/3", "/WIDTH=71.5"}, "", {{"width", "72"}}},
        AcceptCase{"BlankBeforeNumber", {"in.txt", "/3", "/WIDTH= 60"}, "", {{"width", "60"}}},
        AcceptCase{"FractionOnly", {"in.txt", "/3", "/WIDTH=.6"}, "", {{"width", "1"}}},
        AcceptCase{"Exponent", {"in.txt", "/3", "/WIDTH=1E2"}, "", {{"width", "100"}}},
        AcceptCase{"ExponentWithoutDigits", {"in.txt", "/3", "/WIDTH=1E"}, "", {{"width", "1"}}},
        AcceptCase{"NoNumber",
                   {"in.txt", "/3", "/WIDTH=ABC", "/PAGEW=7X"},
                   "",
                   {{"width", "0"}, {"pageWidth", "7"}}},
        AcceptCase{"LargestWidth", {"in.txt", "/3", "/WIDTH=32767"}, "", {{"width", "32767"}}},
        AcceptCase{"PageZero", {"in.txt", "/3", "/PAGE=60", "/PAGE=0"}, "", {{"pageLength", "0"}}},
        AcceptCase{"WidthGivesPageWidth", {"in.txt", "/3", "/WIDTH=90"}, "", {{"pageWidth", "90"}}},
        AcceptCase{"PageWidth", {"in.txt", "/3", "/PAGEW=100"}, "", {{"pageWidth", "100"}}},
        AcceptCase{"RuleBeforeOption",
                   {"in.txt", "/3", "/RULE", "/WIDTH=60"},
                   "",
                   {{"rule", "-"}, {"width", "60"}}},
        AcceptCase{"RuleFromNextElement", {"in.txt", "/3", "/RULE", "="}, "", {{"rule", "="}}},
        AcceptCase{"RuleLast", {"in.txt", "/3", "/RULE"}, "", {{"rule", ""}}},
        AcceptCase{"RuleBeforeFileWord",
                   {"/RULE", "{D}/in.txt", "/3"},
                   "",
                   {{"rule", "-"}, {"inputFile", "{D}/in.txt"}}},
        AcceptCase{"RuleDecoded", {"in.txt", "/3", "/RULE=\\196<br>"}, "", {{"rule", "\xC4\r\n"}}},
        AcceptCase{"TwentyColumns", {"in.txt", "/20"}, "", {{"columnCount", "20"}}},
        AcceptCase{"ZeroColumnsWithMarkup",
                   {"in.txt", "/0"},
                   "<TABLE>\n",
                   {{"columnCount", "0"}, {"tableMarkupSeen", "true"}}},
        AcceptCase{"ColumnCountReadsLeadingNumber", {"in.txt", "/4X"}, "", {{"columnCount", "4"}}},
        AcceptCase{
            "AdjustmentsPassTheCheck", {"in.txt", "/3", "/+5X-3"}, "", {{"columnAdjust", "+5X-3"}}},
        AcceptCase{"SignAfterIndicator",
                   {"in.txt", "/3", "/@10+-3@0"},
                   "",
                   {{"columnAdjust", "@10+-3@0"}}},
        AcceptCase{"ExponentSignIsAnIndicator",
                   {"in.txt", "/3", "/@1E+2"},
                   "",
                   {{"columnAdjust", "@1E+2"}}},
        AcceptCase{"TwentyFirstArgumentIgnored", TwentyOneArguments(), "", {{"width", "80"}}},
        AcceptCase{"MixedCaseNames",
                   {"Sales.Txt", "/3"},
                   "",
                   {{"inputFile", "{D}/Sales.Txt"}, {"outputFile", "{D}/Sales.TAB"}},
                   "Sales.Txt"},
        AcceptCase{"AbsoluteNameIsAFileWord",
                   {"{D}/sub/../in.txt", "/3"},
                   "",
                   {{"inputFile", "{D}/in.txt"}}},
        AcceptCase{"OutputNameKeepsCase",
                   {"in.txt", "sub/Out.Lst", "/3"},
                   "",
                   {{"outputFile", "{D}/sub/Out.Lst"}}},
        AcceptCase{"NamesAfterDashes",
                   {"/3", "--", "in.txt", "/PAGE=5"},
                   "",
                   {{"inputFile", "{D}/in.txt"}, {"outputFile", "/PAGE=5"}, {"pageLength", "0"}}},
        AcceptCase{
            "EmptyElementsSkipped", {"", "in.txt", "", "/3"}, "", {{"inputFile", "{D}/in.txt"}}},
        // The input file's option and caption lines.
        AcceptCase{"OptionLineOverridesCommandLine",
                   {"in.txt", "/3", "/WIDTH=70"},
                   "/=/WIDTH=60\n",
                   {{"width", "60"}}},
        AcceptCase{"OptionLineAfterTableIgnored",
                   {"in.txt", "/WIDTH=70"},
                   "/=/BUFF=4\n<TABLE>\n/=/WIDTH=60\n",
                   {{"width", "70"}, {"buffer", "4"}, {"tableMarkupSeen", "true"}}},
        AcceptCase{"OptionLineAfterTableEndIgnored",
                   {"in.txt", "/3"},
                   "</TABLE>\n/=/WIDTH=60\n",
                   {{"width", "80"}, {"tableMarkupSeen", "false"}}},
        AcceptCase{"OptionLineGivesCount",
                   {"in.txt"},
                   "text\n/=  /5 /BORDER=t\r\n",
                   {{"columnCount", "5"}, {"border", "T"}}},
        AcceptCase{"QuotedValueKeepsCaseInOptionLine",
                   {"in.txt", "/3"},
                   "/=/CONT \"a b\"\n",
                   {{"continuation", "a b"}}},
        AcceptCase{"QuotedAfterEqualsInOptionLine",
                   {"in.txt", "/3"},
                   "/=/CONT=\"a b\"\n",
                   {{"continuation", "a b"}}},
        AcceptCase{"ValueAfterEqualsUpperCased",
                   {"in.txt", "/3"},
                   "/=/CONT=ab\n",
                   {{"continuation", "AB"}}},
        AcceptCase{"RuleKeepsCaseInOptionLine", {"in.txt", "/3"}, "/=/RULE x\n", {{"rule", "x"}}},
        AcceptCase{"OptionLinesJoined",
                   {"in.txt", "/3"},
                   "/=/RULE\n/=x\n/=/BUFF=2\n",
                   {{"rule", "-"}, {"buffer", "2"}, {"caption", "x"}}},
        AcceptCase{"OptionLineNamesOutput",
                   {"in.txt", "/3"},
                   "/=/EJECT Result.out\n",
                   {{"outputFile", "{D}/Result.out"}}},
        AcceptCase{"CaptionOverTwoLines",
                   {"in.txt", "/3"},
                   "/=Sales by\n/=  region__\n",
                   {{"caption", "Sales by region"}}},
        AcceptCase{"CaptionDecodedWithBreaks",
                   {"in.txt", "/3"},
                   "/=&H41<br>b\\013\\010c\n",
                   {{"caption",
                     "A\x01"
                     "b\x01"
                     "c"}}},
        AcceptCase{"CaptionEmptyLinesJoined",
                   {"in.txt", "/3"},
                   "/=\n/=a\n/=\n/=b\n",
                   {{"caption", "a  b"}}},
        AcceptCase{"CaptionUsesFirstPassContinuation",
                   {"in.txt", "/3", "/CONT=++"},
                   "/=a++b__\n/=/CONT=__\n",
                   {{"caption", "ab__"}, {"continuation", "__"}}},
        AcceptCase{"CaptionNullWord", {"in.txt", "/3"}, "/=none\n", {{"caption", ""}}},
        AcceptCase{"NewOptionsInAnyCase",
                   {"in.txt", "/3", "/utf8", "/Lf", "/tsv", "/Quiet", "/ALIGNN=d"},
                   "",
                   {{"utf8", "true"},
                    {"lineFeedOnly", "true"},
                    {"inputForm", "1"},
                    {"quiet", "true"},
                    {"alignNumeric", "7"}}},
        AcceptCase{"LaterSettingWins",
                   {"in.txt", "/3", "/UTF8", "/-UTF8", "/LF", "/-LF", "/CSV=;", "/HTML", "/CSV"},
                   "",
                   {{"utf8", "false"},
                    {"lineFeedOnly", "false"},
                    {"inputForm", "2"},
                    {"csvDelimiter", ","}}},
        AcceptCase{
            "CsvDelimiterUpperCased", {"in.txt", "/3", "/CSV=x"}, "", {{"csvDelimiter", "X"}}},
        AcceptCase{"NewOptionsFromOptionLines",
                   {"in.txt", "/3"},
                   "/=/HTML /UTF8 --lf\n",
                   {{"inputForm", "3"}, {"utf8", "true"}, {"lineFeedOnly", "true"}}},
        AcceptCase{"LongForms",
                   {"in.txt", "--columns=4", "--WIDTH=60", "--border=sv", "--align=r",
                    "--align-header=l", "--align-numbers=c", "--align-stubs=j", "--page=50",
                    "--page-width=70", "--no-eject", "--buffer=2", "--continuation=++",
                    "--ext=.lst", "--debug", "--rule=*", "--adjust=+5-3", "--utf8", "--csv=;"},
                   "",
                   {{"columnCount", "4"},
                    {"width", "60"},
                    {"border", "SV"},
                    {"alignDefault", "5"},
                    {"alignHeader", "2"},
                    {"alignNumeric", "4"},
                    {"alignStub", "3"},
                    {"pageLength", "50"},
                    {"pageWidth", "70"},
                    {"eject", "false"},
                    {"buffer", "2"},
                    {"continuation", "++"},
                    {"outputFile", "{D}/in.LST"},
                    {"debug", "true"},
                    {"rule", "*"},
                    {"columnAdjust", "+5-3"},
                    {"utf8", "true"},
                    {"inputForm", "2"},
                    {"csvDelimiter", ";"}}},
        AcceptCase{"LongFormsReversing",
                   {"in.txt", "/3", "/DEBUG", "--no-debug", "--eject", "--lf", "--no-lf",
                    "--no-utf8", "--tsv", "--html", "--quiet"},
                   "",
                   {{"debug", "false"},
                    {"eject", "true"},
                    {"lineFeedOnly", "false"},
                    {"utf8", "false"},
                    {"inputForm", "3"},
                    {"quiet", "true"}}},
        AcceptCase{"LoneRuleBeforeALongForm",
                   {"in.txt", "/3", "/RULE", "--width=60"},
                   "",
                   {{"rule", "-"}, {"width", "60"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that is refused: the status and the last message line before the help.
struct RefuseCase {
  // Used as the test's name suffix, with the same limits as in AcceptCase: unique, and no blanks
  // or punctuation.
  const char* name;
  // Passed on unchanged: unlike the accepted rows, "{D}" is not expanded here, only in the
  // message.
  std::vector<std::string> args;
  // The content of in.txt, which is written for each row, also for those whose arguments do not
  // name it.
  std::string input;
  const char* message;  // the line before the help
};

// Separate from the accepted fixture because a GoogleTest parameterized suite has one parameter
// type.
class RefusedOptionsTest : public ::testing::TestWithParam<RefuseCase> {};

// Checks that a refusal ends with EXIT_USAGE and that the message stands directly above the help
// heading. Lines shown earlier, such as the InFile line, are allowed because the text is searched
// and not compared as a whole.
TEST_P(RefusedOptionsTest, PrintsTheMessageThenTheHelp) {
  const RefuseCase& c = GetParam();
  OptionTestRun run;
  run.dir.WriteFile("in.txt", c.input);
  run.ctx.args = c.args;
  Outcome outcome = Parse(run);
  EXPECT_EQ(outcome.status, EXIT_USAGE);
  // Joining the message and the heading with one line break makes this a test of adjacency:
  // another line between the two would make the search fail. A message may span two lines, as in
  // OptionLineError, which also fixes the line before it.
  const std::string expected =
      WithDir(c.message, run.dir.Path()) + "\nBOXGRID table formatter  Command syntax:\n";
  EXPECT_NE(outcome.shown.find(expected), std::string::npos) << outcome.shown;
  // The first error ends parsing: one message only.
  EXPECT_EQ(outcome.shown.find("BOXGRID table formatter"), outcome.shown.rfind("BOXGRID table"));
}

// The order of the checks decides which message appears. "/PAGE=-1" fits the number range and
// fails the page length check, while "/PAGE=-40000" is beyond the range and is quoted as an
// invalid option. Likewise "/21" meets the limit of 20 columns, but "/70000" is out of range.
// Widths are refused from 32768 up and from -32769 down; the accepted table has 32767. In
// BorderUnknown two options are wrong, and the first one's message is expected. Quoted arguments
// appear in upper case, also when they were typed in lower case.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedOptionsTest,
    ::testing::Values(
        RefuseCase{"AlignHeaderLetter",
                   {"in.txt", "/3", "/ALIGNH=X"},
                   "",
                   "Invalid /ALIGNH=c specification.  Must be R, L, C, or J."},
        RefuseCase{"AlignEmpty",
                   {"in.txt", "/3", "/ALIGN="},
                   "",
                   "Invalid /ALIGN=c specification.  Must be R, L, C, or J."},
        RefuseCase{"AlignNumericEmpty",
                   {"in.txt", "/3", "/ALIGNN="},
                   "",
                   "Invalid /ALIGNN=c specification.  Must be R, L, C, or J."},
        RefuseCase{"AlignStubLetter",
                   {"in.txt", "/3", "/aligns=q"},
                   "",
                   "Invalid /ALIGNS=c specification.  Must be R, L, C, or J."},
        RefuseCase{"BorderEmpty",
                   {"in.txt", "/3", "/BORDER="},
                   "",
                   "Invalid /BORDER=c specification.  Must be D, S, T, B, N, DV, SV, or TV."},
        RefuseCase{"BorderUnknown",
                   {"in.txt", "/3", "/BORDER=DS", "/ALIGN=Q"},
                   "",
                   "Invalid /BORDER=c specification.  Must be D, S, T, B, N, DV, SV, or TV."},
        RefuseCase{"NegativePageLength",
                   {"in.txt", "/3", "/PAGE=-1"},
                   "",
                   "Invalid page length.  Must be greater 0 (continuous) or more."},
        RefuseCase{"ZeroPageWidth",
                   {"in.txt", "/3", "/PAGEW=0"},
                   "",
                   "Invalid page width.  Must be positive integer."},
        RefuseCase{"PageWidthBelowWidth",
                   {"in.txt", "/3", "/WIDTH=90", "/PAGEW=80"},
                   "",
                   "Invalid /PAGEW=n setting; must be greater or equal to /WIDTH=n setting."},
        RefuseCase{
            "TooManyColumns", {"in.txt", "/21"}, "", "Program limited to handling 20 columns"},
        RefuseCase{
            "ColumnsBeyondRange", {"in.txt", "/70000"}, "", "Invalid option setting: \"/70000\""},
        RefuseCase{"PageBeyondRange",
                   {"in.txt", "/3", "/PAGE=-40000"},
                   "",
                   "Invalid option setting: \"/PAGE=-40000\""},
        RefuseCase{"WidthBeyondRange",
                   {"in.txt", "/3", "/width=32768"},
                   "",
                   "Invalid option setting: \"/WIDTH=32768\""},
        RefuseCase{"WidthBelowRange",
                   {"in.txt", "/3", "/WID=-32769"},
                   "",
                   "Invalid option setting: \"/WID=-32769\""},
        RefuseCase{"PageWidthBeyondRange",
                   {"in.txt", "/3", "/PAGEW=1E9"},
                   "",
                   "Invalid option setting: \"/PAGEW=1E9\""},
        RefuseCase{"NegativeBuffer",
                   {"in.txt", "/3", "/BUFF=-1"},
                   "",
                   "Invalid option setting: \"/BUFF=-1\""},
        RefuseCase{"LoneSlash", {"in.txt", "/3", "/"}, "", "Invalid option setting: \"/\""},
        RefuseCase{"QuietIsNoOption", {"in.txt", "/3", "/Q"}, "", "Invalid option setting: \"/Q\""},
        RefuseCase{"CsvDelimiterOfTwo",
                   {"in.txt", "/3", "/CSV=;;"},
                   "",
                   "Invalid option setting: \"/CSV=;;\""},
        RefuseCase{"CsvDelimiterMissing",
                   {"in.txt", "/3", "/CSV="},
                   "",
                   "Invalid option setting: \"/CSV=\""},
        RefuseCase{"DecimalOnlyForNumbers",
                   {"in.txt", "/3", "/ALIGN=D"},
                   "",
                   "Invalid /ALIGN=c specification.  Must be R, L, C, or J."},
        RefuseCase{"UnknownLongForm",
                   {"in.txt", "/3", "--widht=5"},
                   "",
                   "Invalid option setting: \"--WIDHT=5\""},
        RefuseCase{"LongFormQuotedAsTyped",
                   {"in.txt", "/3", "--width=99999"},
                   "",
                   "Invalid option setting: \"--WIDTH=99999\""},
        RefuseCase{"LongFormWithoutItsValue",
                   {"in.txt", "/3", "--width"},
                   "",
                   "Invalid option setting: \"--WIDTH\""},
        RefuseCase{"LongFormChecksAsItsSlashForm",
                   {"in.txt", "/3", "--border=X"},
                   "",
                   "Invalid /BORDER=c specification.  Must be D, S, T, B, N, DV, SV, or TV."},
        RefuseCase{"NullInitIsNoOption",
                   {"in.txt", "/3", "/inull"},
                   "",
                   "Invalid option setting: \"/INULL\""},
        RefuseCase{"UnknownOptionUpperCased",
                   {"in.txt", "/3", "/xyz"},
                   "",
                   "Invalid option setting: \"/XYZ\""},
        RefuseCase{"ExtensionWithoutDot",
                   {"in.txt", "/3", "/EXT=LST"},
                   "",
                   "Invalid option setting: \"/EXT=LST\""},
        RefuseCase{"ExtensionWithSlash",
                   {"in.txt", "/3", "/EXT=./x"},
                   "",
                   "Invalid option setting: \"/EXT=./X\""},
        RefuseCase{
            "ThirdName", {"in.txt", "b.txt", "c.txt", "/3"}, "", "Invalid parameter \"C.TXT\""},
        RefuseCase{"NoInputName", {"/3"}, "", "Input file name required."},
        RefuseCase{
            "SlashIPathIsNoFileWord", {"/images/a.txt", "/3"}, "", "Input file name required."},
        RefuseCase{"NoColumnCount", {"in.txt"}, "a\n", "Required column count missing."},
        RefuseCase{
            "LowerCaseTableIsNoMarkup", {"in.txt"}, "<table>\n", "Required column count missing."},
        RefuseCase{"SameName",
                   {"in.txt", "./in.txt", "/3"},
                   "",
                   "Input file and output file are the same.  Rejected request."},
        RefuseCase{"EmptyAdjustment",
                   {"in.txt", "/3", "/+"},
                   "",
                   "Invalid column adjust value \"\" in /+"},
        RefuseCase{"UnreadableAdjustment",
                   {"in.txt", "/3", "/+5-X"},
                   "",
                   "Invalid column adjust value \"X\" in /+5-X"},
        RefuseCase{"AdjustmentBeyondRange",
                   {"in.txt", "/3", "/@40000"},
                   "",
                   "Invalid column adjust value \"40000\" in /@40000"},
        RefuseCase{"OptionLineCannotChooseFolder",
                   {"in.txt", "/3"},
                   "/=/EJECT sub/x.out\n",
                   "Invalid parameter \"SUB/X.OUT\""},
        RefuseCase{"OptionLineFileWord",
                   {"in.txt", "/3"},
                   "/=/EJECT /tmp/x.out\n",
                   "Invalid parameter \"/TMP/X.OUT\""},
        RefuseCase{"OptionLineExtensionWithSlash",
                   {"in.txt", "/3"},
                   "/=/EXT=./x\n",
                   "Invalid option setting: \"/EXT=./X\""},
        RefuseCase{"OptionLineSecondOutput",
                   {"in.txt", "out.txt", "/3"},
                   "/=/EJECT more.txt\n",
                   "Invalid parameter \"MORE.TXT\""},
        RefuseCase{"OptionLineError",
                   {"in.txt", "/3"},
                   "/=/WIDTH=60 /BOGUS\n",
                   "InFile:  {D}/in.txt  Scanning...\nInvalid option setting: \"/BOGUS\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The width of 90 exceeds the page width of 80, so the parse is refused. The table already checks
// the message; this test adds that the output name has not been announced by then, which the
// table's search would not notice.
TEST(ParseOptionsTest, PageWidthCheckComesBeforeTheOutfileLine) {
  OptionTestRun run;
  run.dir.WriteFile("in.txt", "");
  run.ctx.args = {"in.txt", "/3", "/WIDTH=90", "/PAGEW=80"};
  Outcome outcome = Parse(run);
  EXPECT_EQ(outcome.shown.find("Outfile: "), std::string::npos);
}

// The two names differ, so comparing paths as text would accept them and the output would
// overwrite the input. The hard link is the harder case: it has no target to resolve, so only the
// identity of the file itself shows that both are one.
TEST(ParseOptionsTest, LinkedOutputIsTheSameFile) {
  // Each kind of link gets a new run and thus a new directory; in a shared one the second link
  // call would fail because link.txt exists.
  for (bool symbolic : {true, false}) {
    OptionTestRun run;
    std::string input = run.dir.WriteFile("in.txt", "");
    std::string link = run.dir.Join("link.txt");
    // Both calls return 0 on success. If the link could not be made, the parse would see an
    // ordinary new output name and the checks below would fail for the wrong reason.
    ASSERT_EQ(
        symbolic ? ::symlink(input.c_str(), link.c_str()) : ::link(input.c_str(), link.c_str()), 0);
    run.ctx.args = {"in.txt", "link.txt", "/3"};
    Outcome outcome = Parse(run);
    EXPECT_EQ(outcome.status, EXIT_USAGE);
    // The Outfile line shows the link's own path, not the file it leads to, and comes before the
    // refusal.
    EXPECT_NE(outcome.shown.find("Outfile: " + link +
                                 "\nInput file and output file are the same.  Rejected request.\n"),
              std::string::npos);
  }
}

// No file is written, so the scan cannot start. The whole text is compared, which proves that the
// help is not added: a wrong file name is not treated as a syntax error. The finding continues the
// InFile line, where "Scanning..." would stand for a file that can be opened.
TEST(ParseOptionsTest, MissingInputEndsWithoutHelp) {
  OptionTestRun run;
  run.ctx.args = {"Missing.txt", "/3"};
  Outcome outcome = Parse(run);
  EXPECT_EQ(outcome.status, EXIT_NO_INPUT);
  EXPECT_EQ(outcome.shown, "InFile:  " + run.dir.Join("Missing.txt") + "  Could not find infile\n");
}

// The name exists but is a directory, so a mere test for existence would let it through. It has to
// end with the same status as a missing file.
TEST(ParseOptionsTest, DirectoryIsNoInput) {
  OptionTestRun run;
  run.dir.MakeDir("d.txt");
  run.ctx.args = {"d.txt", "/3"};
  EXPECT_EQ(Parse(run).status, EXIT_NO_INPUT);
}

// Covers the request in its slash, dash and bare word forms, in mixed case, and after arguments
// that would be accepted on their own. The help has to win over these, which is why in.txt exists
// in each run.
TEST(ParseOptionsTest, HelpRequestsShowOnlyTheHelp) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"/?"}, {"in.txt", "/3", "help"}, {"-h"}, {"--help"}, {"in.txt", "/3", "/Help"}}) {
    OptionTestRun run;
    run.dir.WriteFile("in.txt", "");
    run.ctx.args = args;
    Outcome outcome = Parse(run);
    // Asking for help ends with the same status as a usage error, so a calling script cannot tell
    // the two apart by status.
    EXPECT_EQ(outcome.status, EXIT_USAGE);
    // With a start position of 0, rfind can match only at the beginning, so 0 means the text
    // starts with the heading. An InFile line or an error message in front of it would fail the
    // test.
    EXPECT_EQ(outcome.shown.rfind("BOXGRID table formatter  Command syntax:\n", 0), 0u)
        << outcome.shown;
  }
}

// Without the "--", "-h" would ask for the help, as the test above shows. After it the word is an
// ordinary file name. The name has no extension to replace, so the default one is appended and the
// output becomes "-h.TAB".
TEST(ParseOptionsTest, DashesMakeHelpWordsNames) {
  OptionTestRun run;
  run.dir.WriteFile("-h", "");
  run.ctx.args = {"/3", "--", "-h"};
  Outcome outcome = Parse(run);
  ASSERT_EQ(outcome.status, kReturned) << outcome.shown;
  EXPECT_EQ(outcome.settings.inputFile, run.dir.Join("-h"));
  EXPECT_EQ(outcome.settings.outputFile, run.dir.Join("-h.TAB"));
}

// /CONT and /RULE without "=" can take the next element as their value. The "--" ends that search:
// /CONT stays empty instead of swallowing "--" or "in.txt". Behind the dashes "/RULE" is no option
// either but the second name, hence the output file, and as an absolute path it is not placed in
// the run's directory.
TEST(ParseOptionsTest, OptionsBeforeDashesDoNotTakeNamesAfterThem) {
  OptionTestRun run;
  run.dir.WriteFile("in.txt", "");
  run.ctx.args = {"/3", "/CONT", "--", "in.txt", "/RULE"};
  Outcome outcome = Parse(run);
  ASSERT_EQ(outcome.status, kReturned) << outcome.shown;
  EXPECT_EQ(outcome.settings.continuation, "");
  EXPECT_EQ(outcome.settings.inputFile, run.dir.Join("in.txt"));
  EXPECT_EQ(outcome.settings.outputFile, "/RULE");
  // Parses the same run again with new arguments and looks at the rule alone. A lone /RULE in
  // front of another option would give "-"; in front of "--" it gives an empty rule, just as it
  // does at the end of the command line.
  run.ctx.args = {"/3", "/RULE", "--", "in.txt"};
  EXPECT_EQ(Parse(run).settings.rule, "");
}

// Each source repeats options of the one before it with another value, so the final value tells
// which source was applied last. /PAGEW goes 101, 102, 103, 104 and ends with the input file's;
// /WIDTH goes 1, 2, 3 and ends with the command line's; /PAGE goes 1, 2 and ends with the
// variable's. /ALIGN passes through C, J and L to R.
TEST(ParseOptionsTest, PrecedenceInitVariableCommandLineInputFile) {
  OptionTestRun run;
  // Two lines, so the test also needs options from the second line of the init file to be read.
  run.dir.WriteFile("BOXGRID.INI", "/BUFF=1 /PAGE=1\n/WIDTH=1 /PAGEW=101 /ALIGN=C\n");
  run.env["BOXGRID"] = "/PAGE=2 /WIDTH=2 /PAGEW=102 /ALIGN=J";
  // Applied last although it lies in the file that the earlier sources name. The page width of 104
  // also has to stay at or above the width of 3, or the run would be refused.
  run.dir.WriteFile("in.txt", "/=/PAGEW=104 /ALIGN=R\n");
  run.ctx.args = {"in.txt", "/3", "/WIDTH=3", "/PAGEW=103", "/ALIGN=L"};
  Outcome outcome = Parse(run);
  ASSERT_EQ(outcome.status, kReturned) << outcome.shown;
  EXPECT_EQ(outcome.settings.buffer, 1);
  EXPECT_EQ(outcome.settings.pageLength, 2);
  EXPECT_EQ(outcome.settings.width, 3);
  EXPECT_EQ(outcome.settings.pageWidth, 104);
  EXPECT_EQ(outcome.settings.alignDefault, ALIGN_RIGHT);
}

// Quotes keep a value with a blank together, both after "=" and as a separate element, and are
// removed. They do not keep the case here: "a b" becomes "A B". Option lines in the input file
// behave differently, as the accepted table shows, where a quoted "a b" stays as written.
TEST(ParseOptionsTest, QuotedValuesFromTheVariable) {
  OptionTestRun run;
  run.dir.WriteFile("In.txt", "");
  // Names the input file as well, so the variable can supply what the command line leaves out.
  run.env["BOXGRID"] = "/CONT=\"a b\" /RULE 'x y' In.txt";
  run.ctx.args = {"/3"};
  Outcome outcome = Parse(run);
  ASSERT_EQ(outcome.status, kReturned) << outcome.shown;
  EXPECT_EQ(outcome.settings.continuation, "A B");
  EXPECT_EQ(outcome.settings.rule, "X Y");
  EXPECT_EQ(outcome.settings.inputFile, run.dir.Join("In.txt"));  // names keep their case
}

// The limit of 20 applies to the joined list, not to each source. The variable gives 18 elements
// and comes first, in.txt and /3 make 20, and /WIDTH=50 is number 21. It is ignored without an
// error, so the width stays at 80.
TEST(ParseOptionsTest, TwentyArgumentsCountAcrossSources) {
  OptionTestRun run;
  run.dir.WriteFile("in.txt", "");
  std::string variable;
  for (int i = 0; i < 18; ++i) variable += "/DEBUG ";
  run.env["BOXGRID"] = variable;
  run.ctx.args = {"in.txt", "/3", "/WIDTH=50"};
  Outcome outcome = Parse(run);
  ASSERT_EQ(outcome.status, kReturned) << outcome.shown;
  EXPECT_EQ(outcome.settings.width, 80);
}

// Compares the complete text of an accepted run, blanks included, so a change in the layout of
// these lines breaks the test. The first case shows the defaults, the second gives each echoed
// option a value of its own, and the third shows that /CSV, /UTF8 and /LF are appended when set
// and are absent otherwise. The third also has no column count: with /CSV the run is accepted
// without one, even though the input is empty.
TEST(ParseOptionsTest, SettingsEcho) {
  struct Case {
    // In "/RULE==*" the first "=" ends the option's name, so the rule is "=*" and is echoed the
    // same way.
    std::vector<std::string> args;
    const char* shown;  // "{D}": the directory
  } cases[] = {
      {{"SALES.TXT", "/3"},
       "InFile:  {D}/SALES.TXT  Scanning...\n"
       "Outfile: {D}/SALES.TAB\n"
       "Other parms: /EXT=.TAB /BORDER=D /ALIGN=L /ALIGNH=C /ALIGNS=L /ALIGNN=R\n"
       "             /WIDTH=80 /PAGE=0 /PAGEW=80 /EJECT /BUFF=1 /CONT=__ /RULE=\xC4\n"},
      {{"SALES.TXT", "/3", "/EXT=.lst", "/BORDER=TV", "/ALIGN=J", "/ALIGNH=R", "/ALIGNS=C",
        "/ALIGNN=L", "/WIDTH=-5", "/PAGE=66", "/PAGEW=132", "/-EJECT", "/BUFF=0",
        "/CONT=", "/RULE==*"},
       "InFile:  {D}/SALES.TXT  Scanning...\n"
       "Outfile: {D}/SALES.LST\n"
       "Other parms: /EXT=.LST /BORDER=TV /ALIGN=J /ALIGNH=R /ALIGNS=C /ALIGNN=L\n"
       "             /WIDTH=-5 /PAGE=66 /PAGEW=132 /-EJECT /BUFF=0 /CONT= /RULE==*\n"},
      {{"SALES.TXT", "/CSV=;", "/UTF8", "/LF", "/ALIGNN=D"},
       "InFile:  {D}/SALES.TXT  Scanning...\n"
       "Outfile: {D}/SALES.TAB\n"
       "Other parms: /EXT=.TAB /BORDER=D /ALIGN=L /ALIGNH=C /ALIGNS=L /ALIGNN=D\n"
       "             /WIDTH=80 /PAGE=0 /PAGEW=80 /EJECT /BUFF=1 /CONT=__ /RULE=\xC4 /CSV=; /UTF8 "
       "/LF\n"},
  };
  for (const Case& c : cases) {
    OptionTestRun run;
    // Empty, so no option line can alter the settings that are echoed.
    run.dir.WriteFile("SALES.TXT", "");
    run.ctx.args = c.args;
    Outcome outcome = Parse(run);
    ASSERT_EQ(outcome.status, kReturned) << outcome.shown;
    EXPECT_EQ(outcome.shown, WithDir(c.shown, run.dir.Path()));
  }
}

// Built with true, the run shows each control byte as a dot, so quoting a bad argument cannot send
// control codes to the terminal. Both ends are tried: 01 and 7F each become one dot, and "/X" is
// left as it is.
TEST(ParseOptionsTest, TerminalShowsControlBytesOfQuotedArgumentsAsDots) {
  OptionTestRun run(true);
  // No input file is needed: the unknown option is refused before one is looked for, so the
  // message is the first thing shown.
  run.ctx.args = {"/X\x01\x7F"};
  Outcome outcome = Parse(run);
  EXPECT_EQ(outcome.status, EXIT_USAGE);
  EXPECT_EQ(outcome.shown.rfind("Invalid option setting: \"/X..\"\n", 0), 0u) << outcome.shown;
}

TEST(ShowSyntaxHelpTest, PagesAroundThePause) {
  OptionTestRun run;
  try {
    ShowSyntaxHelp(run.ctx);
    // ShowSyntaxHelp must end by throwing. Without this line a plain return would skip the status
    // check and go unnoticed.
    ADD_FAILURE() << "the help returned";
  } catch (const common::RunEnd& end) {
    EXPECT_EQ(end.status, EXIT_USAGE);
  }
  std::vector<std::string> lines;
  common::StringLineSource source(run.Shown());
  for (std::string line; source.ReadLine(line);) lines.push_back(line);
  // Has to be an ASSERT: the indexes below would reach past the end of the vector if lines were
  // missing.
  ASSERT_EQ(lines.size(), 1u + 19u + 22u + HELP_PAGE_THREE_SIZE);
  EXPECT_EQ(lines[0], "BOXGRID table formatter  Command syntax:");
  EXPECT_EQ(lines[1], "  BOXGRID infile [ outfile ] [ /n ] [ /EXT=.xxx ] [ /BORDER=c ]");
  EXPECT_EQ(lines[5], "where:");
  EXPECT_EQ(lines[13], "    to /BORDER=D");
  EXPECT_EQ(lines[19], "    (R=right, L=left, C=center); initially defaults to /ALIGNN=R");
  EXPECT_EQ(lines[20],
            "  /ALIGNS=c specifies the alignment of the stubs (the cells of the left column)");
  EXPECT_EQ(lines[28],
            "  /EJECT says to eject between pages; /-EJECT reverses; /EJECT is initially def");
  // This line uses the full width allowed and ends within a word, so its length is fixed
  // separately from its text.
  EXPECT_EQ(lines[28].size(), 79u);
  EXPECT_EQ(lines[41], "  /?&H gives you help with hexadecimal and decimal codes");
  EXPECT_EQ(lines[42], HELP_PAGE_THREE[0]);
  // Applies the limit of 79 characters to the third page too, of which only the first line is
  // compared above.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

// Tests the reader alone, before ParseOptions splits the options or decodes the caption. Text
// after "/=" counts as options if a slash follows, with or without blanks before it, and otherwise
// as caption.
TEST(ReadInputOptionLinesTest, StopsAtTableTags) {
  struct Case {
    // In the first case "/A" and " /B" are joined by a blank, which with the blank already there
    // makes two. The line " x" lacks the "/=" mark and is passed over, so the caption joins to
    // "Cap tion". In the last case "/ =" is not the mark, and an empty "/=" yields neither options
    // nor a caption.
    const char* input;
    const char* options;
    const char* caption;
    // True when <TABLE> is what stopped the reading. A </TABLE> at the start of a line stops it
    // first and leaves this false, even with <TABLE> on the next line. Indented, as in the third
    // case, it does not count, and the reader goes on to <TABLE>. The lower-case tag does not stop
    // it either.
    bool markup;
  } cases[] = {
      {"/=/A\n/= /B\n/=Cap\n x\n/=tion\n", "/A  /B", "Cap tion", false},
      {"/=/A\n<TABLE> x\n/=/B\n", "/A", "", true},
      {"/=/A\n </TABLE>\n<TABLE>\n", "/A", "", true},
      {"/=/A\n</TABLE>\n<TABLE>\n", "/A", "", false},
      {"/=/A\n<table>\n/=/B\n", "/A /B", "", false},
      {"/ =/A\n/=\n", "", "", false},
  };
  for (const Case& c : cases) {
    common::StringLineSource source(c.input);
    // The input is printed with each failure below, since the cases have no names.
    InputOptionLines found = ReadInputOptionLines(source);
    EXPECT_EQ(found.optionText, c.options) << c.input;
    EXPECT_EQ(found.caption, c.caption) << c.input;
    EXPECT_EQ(found.tableMarkupSeen, c.markup) << c.input;
  }
}

}  // namespace
}  // namespace formatter
