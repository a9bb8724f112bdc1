/*
 * Checks how the option sources are found, chosen and joined: the small word scans and the path
 * search directly, the rest through GatherOptions. A test sets up a run with its own directory,
 * fills in files, variables and arguments, calls the function, and compares the returned sources
 * and, in many tests, the console text. The flag given to SourcesRun says whether the console is a
 * terminal, on which the "Reading" and "could not be found" lines depend. A request for the code
 * table does not return but throws common::RunEnd, which the tests near the end catch or rule out.
 */
#include "formatter/option_sources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/early_end.h"
#include "formatter/option_test_run.h"

namespace formatter {
namespace {

using SourcesRun = OptionTestRun;

// "/EXT=./x" is an option because its second "/" comes after the "=", while "/a/b=c" has it before
// and is a file. "/images/a.txt" is refused for its second letter alone, whatever follows, so that
// "/I" with a path stays an option.
TEST(IsFileWordTest, SecondSlashBeforeFirstEquals) {
  struct Case {
    const char* word;
    bool file;
  } cases[] = {
      {"/home/ann/sales.txt", true},
      {"/images/a.txt", false},
      {"/Images/a.txt", false},
      {"/WIDTH=60", false},
      {"/EXT=./x", false},
      {"/a/b=c", true},
      {"/", false},
      {"//", true},
      {"sales.txt", false},
      {"a/b", false},
      {"/-I", false},
      {"/x/-I", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFileWord(c.word), c.file) << c.word;
}

// "sales.txt" and the empty word lack the leading "/", and "/home/a/b" is a file word. Letter case
// is kept because the init file's name is later cut from this text. The closing blank lets a
// search for "/Q " match only at the end of a word. With no words, the opening blank and one more
// remain.
TEST(SwitchScanTextTest, KeepsOptionWordsOnly) {
  EXPECT_EQ(SwitchScanText({"sales.txt", "/Q", "/home/a/b", "", "/iMy.ini"}), " /Q /iMy.ini ");
  EXPECT_EQ(SwitchScanText({}), "  ");
}

// The files are made from the last place searched to the first, so each new one must take over
// from the one before.
TEST(FindOnPathTest, CurrentThenProgramDirectoryThenPath) {
  SourcesRun run(true);
  const std::string prog = run.dir.MakeDir("prog");
  const std::string first = run.dir.MakeDir("p1");
  const std::string second = run.dir.MakeDir("p2");
  run.ctx.programPath = prog + "/boxgrid";
  // The empty entry between the two colons stands for the current directory, and the "/" ending
  // the last entry must not be doubled.
  run.env["PATH"] = first + "::" + second + "/";

  EXPECT_EQ(FindOnPath(run.ctx, "X.INI"), "");
  run.dir.WriteFile("p2/X.INI", "");
  EXPECT_EQ(FindOnPath(run.ctx, "X.INI"), second + "/X.INI");
  run.dir.WriteFile("p1/X.INI", "");
  EXPECT_EQ(FindOnPath(run.ctx, "X.INI"), first + "/X.INI");
  run.dir.WriteFile("prog/X.INI", "");
  EXPECT_EQ(FindOnPath(run.ctx, "X.INI"), prog + "/X.INI");
  run.dir.WriteFile("X.INI", "");
  // The current directory is an empty entry that gets no "/", so the name comes back bare.
  EXPECT_EQ(FindOnPath(run.ctx, "X.INI"), "X.INI");
  // A directory of that name is no file.
  run.dir.MakeDir("prog/D.INI");
  EXPECT_EQ(FindOnPath(run.ctx, "D.INI"), "");
}

TEST(GatherOptionsTest, NothingToReadGivesTheCommandLineAlone) {
  SourcesRun run(true);
  run.ctx.args = {"sales.txt", "/3"};
  OptionSources sources = GatherOptions(run.ctx);
  EXPECT_FALSE(sources.help);
  // Each empty piece gets one blank, which is then trimmed as a leading one, so nothing is left.
  EXPECT_EQ(sources.text, "");
  EXPECT_EQ(sources.commandLine, run.ctx.args);
  EXPECT_TRUE(sources.fileNames.empty());
  EXPECT_EQ(sources.initFile, "");
  EXPECT_EQ(run.Shown(), "");  // a missing default init file passes silently
}

TEST(GatherOptionsTest, ComposesInitFileThenVariable) {
  SourcesRun run(true);
  run.dir.WriteFile("BOXGRID.INI", "/WIDTH=70\r\n/PAGE=60\n");
  run.env["BOXGRID"] = "/BUFF=2";
  run.ctx.args = {"sales.txt", "/3"};
  OptionSources sources = GatherOptions(run.ctx);
  // Two blanks stand before "/BUFF=2": one that ends every init file line and one added when the
  // pieces are joined. The carriage return of the first line must not get into the text, and "/3"
  // stays in commandLine.
  EXPECT_EQ(sources.text, "/WIDTH=70 /PAGE=60  /BUFF=2 ");
  EXPECT_EQ(sources.initFile, run.dir.Join("BOXGRID.INI"));
  EXPECT_EQ(run.Shown(), "Reading " + run.dir.Join("BOXGRID.INI") + "...\n");
}

// Lines before the first header count as the program's own, and "[boxgrid]" matches in any case.
// "[BOXGRID] x" is not exactly the header, so it closes the section and "/PAGE=20" is dropped.
// "WIDTH=5 /DEBUG" is skipped because it does not begin with "/", while "/Rule=x /Cont=y" is taken
// as one line.
TEST(GatherOptionsTest, ReadsTheOwnSectionAndSkipsComments) {
  SourcesRun run(true);
  run.dir.WriteFile("BOXGRID.INI",
                    "/WIDTH=70\n[OTHER]\n/PAGE=10\n[boxgrid]\n  /BUFF=2  \n;/EJECT\n'/EJECT\n"
                    ":/EJECT\nWIDTH=5 /DEBUG\n\n   \n/Rule=x /Cont=y\n[BOXGRID] x\n/PAGE=20\n");
  OptionSources sources = GatherOptions(run.ctx);
  EXPECT_EQ(sources.text, "/WIDTH=70 /BUFF=2 /Rule=x /Cont=y  ");
}

TEST(GatherOptionsTest, HelpIsAnsweredBeforeAnythingIsRead) {
  // The init file and the variable are both filled, so reading either would show up in the text or
  // on the console. The last case has its help word before the "--", where it still counts.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"/?"}, {"sales.txt", "/help"}, {"-h"}, {"--help"}, {"/3", "/HELP", "--", "x"}}) {
    SourcesRun run(true);
    run.dir.WriteFile("BOXGRID.INI", "/WIDTH=70\n");
    run.env["BOXGRID"] = "/PAGE=5";
    run.ctx.args = args;
    OptionSources sources = GatherOptions(run.ctx);
    EXPECT_TRUE(sources.help) << args[0];
    EXPECT_EQ(sources.text, "");
    EXPECT_EQ(run.Shown(), "");
  }
}

TEST(GatherOptionsTest, HelpWordsAfterDashesAreFileNames) {
  SourcesRun run(true);
  // Only the first "--" parts the list; the second is a file name like the words around it.
  run.ctx.args = {"/3", "--", "-h", "/?", "--"};
  OptionSources sources = GatherOptions(run.ctx);
  EXPECT_FALSE(sources.help);
  EXPECT_EQ(sources.commandLine, std::vector<std::string>{"/3"});
  EXPECT_EQ(sources.fileNames, (std::vector<std::string>{"-h", "/?", "--"}));
}

// Which init file is read for a command line and environment, and what is shown.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  const char* read;   // file read, relative to the directory; "" for none
  const char* shown;  // console text; @ stands for the directory
};

// "/I" `count` times in one word.
std::string RepeatedSlashI(int count) {
  std::string word;
  for (int i = 0; i < count; ++i) word += "/I";
  return word;
}

class InitChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// The search goes on just past the inserted directory, so an "@" within the directory's own name
// is not replaced again.
std::string WithDir(std::string text, const std::string& dir) {
  for (std::size_t p = text.find('@'); p != std::string::npos; p = text.find('@', p + dir.size()))
    text.replace(p, 1, dir);
  return text;
}

// The four files are told apart by their paths, not by their widths. OTHER.INI and other.ini both
// exist so that a name whose case was changed would pick the wrong one.
TEST_P(InitChoiceTest, ChoosesAndReports) {
  const ChoiceCase& c = GetParam();
  SourcesRun run(true);
  run.dir.WriteFile("BOXGRID.INI", "/WIDTH=1\n");
  run.dir.WriteFile("OTHER.INI", "/WIDTH=2\n");
  run.dir.WriteFile("other.ini", "/WIDTH=3\n");
  run.dir.MakeDir("cfg");
  run.dir.WriteFile("cfg/MINE.INI", "/WIDTH=4\n");
  run.ctx.args = c.args;
  for (const auto& [name, value] : c.env) run.env[name] = WithDir(value, run.dir.Path());
  OptionSources sources = GatherOptions(run.ctx);
  // An empty `read` has to be handled apart, since joining it to the directory would not give the
  // empty path expected.
  EXPECT_EQ(sources.initFile, *c.read ? run.dir.Join(c.read) : "");
  EXPECT_EQ(run.Shown(), WithDir(c.shown, run.dir.Path()));
}

// The words of BOXGRID follow those of the command line and the scan starts from the end, so the
// variable's "/I" wins. An "/I" with a name beats "/-I" in either order, and OQ counts only when
// neither decided. In the word of 100000 "/I", the closing "/Ixy" has no dot and changes nothing;
// the "/I" before it is read up to the "=" and gives OTHER.INI. "/images/a.txt" loses its "/i" and
// leaves "mages/a.txt", which holds a "/" and so is made absolute instead of being looked for
// along PATH.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitChoiceTest,
    ::testing::Values(
        ChoiceCase{"Default", {"a.txt"}, {}, "BOXGRID.INI", "Reading @/BOXGRID.INI...\n"},
        ChoiceCase{"DashI", {"a.txt", "/-I"}, {}, "", ""},
        ChoiceCase{
            "DashIThenI", {"/-I", "/IOTHER.INI"}, {}, "OTHER.INI", "Reading @/OTHER.INI...\n"},
        ChoiceCase{
            "IThenDashI", {"/IOTHER.INI", "/-I"}, {}, "OTHER.INI", "Reading @/OTHER.INI...\n"},
        ChoiceCase{
            "NameKeepsItsCase", {"/Iother.ini"}, {}, "other.ini", "Reading @/other.ini...\n"},
        ChoiceCase{
            "OnlyPartBeforeEquals", {"/IOTHER.INI=x"}, {}, "OTHER.INI", "Reading @/OTHER.INI...\n"},
        ChoiceCase{
            "NoDotChoosesNothing", {"/IOTHER"}, {}, "BOXGRID.INI", "Reading @/BOXGRID.INI...\n"},
        ChoiceCase{"NullName", {"/INULL"}, {}, "", ""},
        ChoiceCase{"NullDevice", {"/inul:"}, {}, "", ""},
        ChoiceCase{"VariableOverridesCommandLine",
                   {"/IOTHER.INI"},
                   {{"BOXGRID", "/Iother.ini"}},
                   "other.ini",
                   "Reading @/other.ini...\n"},
        ChoiceCase{"VariableDashI", {}, {{"BOXGRID", "/WIDTH=5 /-I"}}, "", ""},
        ChoiceCase{"MissingChoiceIsReported",
                   {"/IMISSING.INI"},
                   {},
                   "",
                   "Init file MISSING.INI could not be found.  Skipping.\n"},
        ChoiceCase{"QuietSilencesReport", {"/IMISSING.INI", "/Q"}, {}, "", ""},
        ChoiceCase{"QuietSilencesReading", {"/q"}, {}, "BOXGRID.INI", ""},
        ChoiceCase{"QuietFromVariable", {"/IMISSING.INI"}, {{"BOXGRID", "/Q"}}, "", ""},
        ChoiceCase{"OqPath",
                   {},
                   {{"OQ", "@/cfg/MINE.INI"}},
                   "cfg/MINE.INI",
                   "Reading @/cfg/MINE.INI...\n"},
        ChoiceCase{"OqMissingPath",
                   {},
                   {{"OQ", "@/cfg/../cfg/NONE.INI"}},
                   "",
                   "Init file @/cfg/NONE.INI could not be found.  Skipping.\n"},
        ChoiceCase{
            "OqBareName", {}, {{"OQ", "OTHER.INI"}}, "OTHER.INI", "Reading @/OTHER.INI...\n"},
        ChoiceCase{"OqDashI", {}, {{"OQ", "/-i"}}, "", ""},
        ChoiceCase{"CommandLineBeatsOq",
                   {"/IOTHER.INI"},
                   {{"OQ", "cfg/MINE.INI"}},
                   "OTHER.INI",
                   "Reading @/OTHER.INI...\n"},
        ChoiceCase{
            "FileWordIsNotScanned", {"/x/-I"}, {}, "BOXGRID.INI", "Reading @/BOXGRID.INI...\n"},
        ChoiceCase{"AfterDashesIsNotScanned",
                   {"--", "/-I"},
                   {},
                   "BOXGRID.INI",
                   "Reading @/BOXGRID.INI...\n"},
        ChoiceCase{"InsideALongerWord",
                   {"/WIDTH=5/IOTHER.INI"},
                   {},
                   "OTHER.INI",
                   "Reading @/OTHER.INI...\n"},
        ChoiceCase{"LastOfManyInOneWordWins",
                   {RepeatedSlashI(100000) + "OTHER.INI=/Ixy"},
                   {},
                   "OTHER.INI",
                   "Reading @/OTHER.INI...\n"},
        ChoiceCase{"SlashIPathIsReadAsChoice",
                   {"/images/a.txt"},
                   {},
                   "",
                   "Init file @/mages/a.txt could not be found.  Skipping.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// OQ holds a path with "/", so the file is looked for in that one place. Off a terminal the
// outcome is the same, only unreported.
TEST(GatherOptionsTest, MissingOqFileIsReportedOnATerminalOnly) {
  for (bool terminal : {true, false}) {
    SourcesRun run(terminal);
    run.env["OQ"] = run.dir.Join("MINE.INI");
    OptionSources sources = GatherOptions(run.ctx);
    EXPECT_EQ(sources.initFile, "");
    EXPECT_EQ(run.Shown(), terminal ? "Init file " + run.dir.Join("MINE.INI") +
                                          " could not be found.  Skipping.\n"
                                    : "");
  }
}

// The current directory has no BOXGRID.INI here, so the search goes on to the directory part of
// programPath.
TEST(GatherOptionsTest, InitFileFoundInProgramDirectory) {
  SourcesRun run(false);
  run.dir.MakeDir("bin");
  run.dir.WriteFile("bin/BOXGRID.INI", "/PAGE=9\n");
  run.ctx.programPath = run.dir.Join("bin/boxgrid");
  OptionSources sources = GatherOptions(run.ctx);
  EXPECT_EQ(sources.initFile, run.dir.Join("bin/BOXGRID.INI"));
  EXPECT_EQ(sources.text, "/PAGE=9  ");
  EXPECT_EQ(run.Shown(), "");  // not a terminal: no "Reading" line
}

// An empty XDG_CONFIG_HOME counts as unset and gives way to HOME, but one that is set and leads
// nowhere does not. Only bare names such as MINE.INI are looked for there, after the current
// directory, the program's directory and PATH.
TEST(GatherOptionsTest, BareNameLastLookedForInTheConfigurationFolder) {
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    const char* found;
  } cases[] = {
      {"@/xdg", "@/home", "@/xdg/boxgrid/MINE.INI"},
      {"", "@/home", "@/home/.config/boxgrid/MINE.INI"},
      {nullptr, "@/home", "@/home/.config/boxgrid/MINE.INI"},
      {nullptr, nullptr, ""},
      {"@/nowhere", "@/home", ""},  // a set XDG_CONFIG_HOME is the only place
  };
  for (const Case& c : cases) {
    SourcesRun run(true);
    auto at = [&](std::string text) {
      if (!text.empty() && text[0] == '@') text = run.dir.Path() + text.substr(1);
      return text;
    };
    run.dir.MakeDir("xdg/boxgrid");
    run.dir.MakeDir("home/.config/boxgrid");
    run.dir.WriteFile("xdg/boxgrid/MINE.INI", "/PAGE=9\n");
    run.dir.WriteFile("home/.config/boxgrid/MINE.INI", "/PAGE=8\n");
    // A null entry leaves the variable out altogether, which is a different case from setting it
    // to an empty text.
    if (c.xdg != nullptr) run.env["XDG_CONFIG_HOME"] = at(c.xdg);
    if (c.home != nullptr) run.env["HOME"] = at(c.home);
    run.ctx.args = {"/IMINE.INI"};
    OptionSources sources = GatherOptions(run.ctx);
    EXPECT_EQ(sources.initFile, at(c.found)) << (c.xdg ? c.xdg : "unset");
    // Found in the current directory first, as before.
    run.dir.WriteFile("MINE.INI", "");
    // The same run is gathered again; the new file must win even in the cases that found nothing
    // before.
    EXPECT_EQ(GatherOptions(run.ctx).initFile, run.dir.Join("MINE.INI"));
  }
}

TEST(GatherOptionsTest, EarlyQuietSilencesTheInitFileLines) {
  SourcesRun run(true);
  run.dir.WriteFile("BOXGRID.INI", "/PAGE=9\n");
  // An empty OQ is treated as unset, so the default name is still used.
  run.env["OQ"] = "";
  run.ctx.quietStart = true;
  OptionSources sources = GatherOptions(run.ctx);
  EXPECT_EQ(sources.initFile, run.dir.Join("BOXGRID.INI"));
  EXPECT_EQ(run.Shown(), "");
}

// The request may come from the command line, the init file or the variable, in any letter case
// and also inside a longer word such as "/x=/?&H". It is not a plain help request, because that
// needs "/?" to be the whole word.
TEST(GatherOptionsTest, CodeTableRequestEndsTheRunAfterTheInitFile) {
  struct Case {
    std::vector<std::string> args;
    const char* initFile;
    const char* variable;
  } cases[] = {
      {{"/?&h"}, "", ""},
      {{"a.txt"}, "/WIDTH=5 /?&H\n", ""},
      {{"a.txt"}, "", "/x=/?&H"},
  };
  for (const Case& c : cases) {
    SourcesRun run(true);
    run.dir.WriteFile("BOXGRID.INI", c.initFile);
    if (*c.variable) run.env["BOXGRID"] = c.variable;
    run.ctx.args = c.args;
    try {
      GatherOptions(run.ctx);
      // Reached only if GatherOptions returns, which would mean the request was missed.
      ADD_FAILURE() << "the run went on";
    } catch (const common::RunEnd& end) {
      EXPECT_EQ(end.status, 255);
    }
    // A search from position 0 backwards can match only at the start, so this asks for the
    // "Reading" line to come first: the init file is read before the table is shown.
    EXPECT_EQ(run.Shown().rfind("Reading " + run.dir.Join("BOXGRID.INI") + "...\n", 0), 0u);
  }
}

TEST(GatherOptionsTest, CodeTableWordMustBeAnOption) {
  SourcesRun run(true);
  // "a/?&H" does not begin with "/", and words after "--" are file names, so neither gets into the
  // scan.
  run.ctx.args = {"a/?&H", "--", "/?&H"};
  EXPECT_NO_THROW(GatherOptions(run.ctx));
}

}  // namespace
}  // namespace formatter
