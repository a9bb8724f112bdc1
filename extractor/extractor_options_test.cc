/*
 * Checks the banner, the parsing of the command words and the settling of file names against
 * expected console texts and settings. ParseWords runs the word parsing alone, so its cases need
 * no files. Check runs the full option step, which also looks at the file system, so its tests
 * first set up a directory. Both helpers turn a RunEnd exception into a status; an empty status
 * means that settings were returned.
 */
#include "extractor/extractor_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/early_end.h"
#include "common/test_dir.h"

namespace extractor {
namespace {

// Compared character for character, so a change to the printed help must be made here as well.
const std::string kHelp =
    "CELLPULL table cell extractor.  Command syntax:\n"
    "  CELLPULL infile [ outfile ] [ /EXT=.xxx ] [ /? ]\n"
    "where:\n"
    "  infile is the name of the input file to read\n"
    "  outfile is the name of the output file to create; defaults to input file\n"
    "    with an extension of /EXT=.TST\n"
    "  /EXT=.xxx says the default output extension is \".xxx\"; defaults to /EXT=.TST\n"
    "  /? or /HELP or HELP gives you this syntactical help\n"
    "  /ALL also finds the cells whose start code holds alignment or attributes;\n"
    "    /-ALL reverses\n"
    "  /QUIET shows only warnings and errors\n"
    "  - as infile reads standard input; - as outfile writes standard output\n"
    "  --version shows the version and does nothing else\n"
    "  Long forms: --continuation=s is /CONT=s, --ext=.xxx is /EXT=.xxx,\n"
    "    --width=n is /WIDTH=n, --wrap and --no-wrap are /WRAP and /-WRAP,\n"
    "    --debug and --no-debug are /DEBUG and /-DEBUG, --all is /ALL,\n"
    "    --quiet is /QUIET, --help is /?\n";

struct Parsed {
  std::optional<int> status;  // set when the run ended
  std::string console;
  // Left at its defaults when the run ended, so it tells something only while status is empty.
  ExtractorSettings settings;
};

Parsed ParseWords(const std::vector<std::string>& args) {
  Parsed parsed;
  common::StringSink screen;
  common::Console console(screen, {});
  try {
    parsed.settings = ParseExtractorWords(args, console);
  } catch (const common::RunEnd& end) {
    parsed.status = end.status;
  }
  // Taken after the try block, so that text printed before an early end is kept too.
  parsed.console = screen.text;
  return parsed;
}

TEST(ExtractorOptionsTest, BannerAndHelp) {
  // The name takes 8 characters and the spaces 51, which puts "Last" at offset 59.
  EXPECT_EQ(BannerLine(), "CELLPULL" + std::string(51, ' ') + "Last revised 02/21/96");
  EXPECT_EQ(BannerLine().find("Last"), 59u);  // column 60
  common::StringSink screen;
  common::Console console(screen, {});
  PrintBanner(console);
  EXPECT_EQ(screen.text, BannerLine() +
                             "\nNOTE:  This is a temporary program.  It will not be supported for "
                             "long.\nSee documentation for warnings.  Contact the maintainers "
                             "with comments.\n\n");
}

// Words are taken from left to right, and the first that settles the matter ends the run: "/?"
// before "/BAD" gives the help alone, "/BAD" before "/?" gives its message first. A bad word is
// reported ahead of a missing infile, and a later good one does not mend it, as /WIDTH=0 with
// /WIDTH=5 shows.
TEST(ExtractorOptionsTest, EndsWithMessageAndHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // printed before the help
  };
  // Messages show the word in upper case. A word with a second slash is a file name, so /x/y and
  // /p/q become infile and outfile, and /home/ann/r is one parameter too many. The width must be 1
  // to 32767 after rounding: 0.5 rounds to 0 and is refused.
  const Case cases[] = {
      {{}, "Required parameter is missing\n"},
      {{"/wrap"}, "Required parameter is missing\n"},
      {{"HELP"}, ""},
      {{"help"}, ""},
      {{"/?"}, ""},
      {{"/help", "a"}, ""},
      {{"-h"}, ""},
      {{"a", "--help"}, ""},
      {{"a", "/BAD", "/?"}, "Invalid option setting: \"/BAD\"\n"},
      {{"/?", "/BAD"}, ""},
      {{"a", "b", "c.doc"}, "Invalid parameter \"C.DOC\"\n"},
      {{"a", "b", "--", "c"}, "Invalid parameter \"C\"\n"},
      {{"/EXT=OUT", "a"}, "Invalid option setting: \"/EXT=OUT\"\n"},
      {{"/ext=out"}, "Invalid option setting: \"/EXT=OUT\"\n"},
      {{"/WIDTH=0", "a"}, "Invalid option setting: \"/WIDTH=0\"\n"},
      {{"/WIDTH=0", "/WIDTH=5", "a"}, "Invalid option setting: \"/WIDTH=0\"\n"},
      {{"/WIDTH=0", "/?"}, "Invalid option setting: \"/WIDTH=0\"\n"},
      {{"/wid=0.5", "a"}, "Invalid option setting: \"/WID=0.5\"\n"},
      {{"/LEN=-3", "a"}, "Invalid option setting: \"/LEN=-3\"\n"},
      {{"/LENGTH=x", "a"}, "Invalid option setting: \"/LENGTH=X\"\n"},
      {{"/WIDTH=32768", "a"}, "Invalid option setting: \"/WIDTH=32768\"\n"},
      {{"/WIDTH", "a"}, "Invalid option setting: \"/WIDTH\"\n"},
      {{"/", "a"}, "Invalid option setting: \"/\"\n"},
      {{"/-h", "a"}, "Invalid option setting: \"/-H\"\n"},
      {{"/x/y", "/p/q", "/home/ann/r"}, "Invalid parameter \"/HOME/ANN/R\"\n"},
      {{"a", "--bogus"}, "Invalid option setting: \"--BOGUS\"\n"},
      {{"a", "--width=0"}, "Invalid option setting: \"--WIDTH=0\"\n"},
      {{"--help=x", "a"}, "Invalid option setting: \"--HELP=X\"\n"},
  };
  for (const Case& c : cases) {
    Parsed parsed = ParseWords(c.args);
    // front() needs a word, and the first case has none.
    std::string shown = c.args.empty() ? "(none)" : c.args.front();
    // An empty status does not equal 0, so this also fails when the run did not end.
    EXPECT_EQ(parsed.status, 0) << shown;
    EXPECT_EQ(parsed.console, c.message + kHelp) << shown;
  }
}

// The later of /ALL and /-ALL wins, and both settings start out false.
TEST(ExtractorOptionsTest, AllMarkersAndQuiet) {
  struct Case {
    std::vector<std::string> args;
    bool all;
    bool quiet;
  };
  const Case cases[] = {
      {{"a"}, false, false},
      {{"a", "/all"}, true, false},
      {{"a", "/ALL", "/-ALL"}, false, false},
      {{"a", "--all", "/quiet"}, true, true},
      {{"a", "--QUIET"}, false, true},
  };
  for (const Case& c : cases) {
    Parsed parsed = ParseWords(c.args);
    EXPECT_FALSE(parsed.status.has_value()) << parsed.console;
    EXPECT_EQ(parsed.settings.allMarkers, c.all) << c.args.back();
    EXPECT_EQ(parsed.settings.quiet, c.quiet) << c.args.back();
  }
}

// Later words override earlier ones: /LENGTH=7 and "/WIDTH= 60" set the same width, which ends as
// 60.
TEST(ExtractorOptionsTest, AppliesWordsInOrder) {
  struct Case {
    std::vector<std::string> args;
    // File names keep the case typed, unlike option values: /cont=ab gives AB.
    std::string input;
    // Empty without an outfile word; ParseExtractorOptions derives the name.
    std::string output;
    std::string continuation;
    std::string extension;
    // Rounded to a whole number, a half going to the even neighbour: 40.5 gives 40, 41.5 gives 42.
    int width;
    bool wrap;
    bool debug;
  };
  // After the first "--" every word is a name, so "/?" brings no help and a second "--" is the
  // outfile. Empty words are passed over. In the row of twelve words, /-WRAP is the tenth and
  // still counts, while /BAD would end the run if it were read.
  const Case cases[] = {
      {{"Report.Doc"}, "Report.Doc", "", "__", ".TST", 80, true, false},
      {{"in", "Out"}, "in", "Out", "__", ".TST", 80, true, false},
      {{"/width=60", "a"}, "a", "", "__", ".TST", 60, true, false},
      {{"/WID=40.5", "a"}, "a", "", "__", ".TST", 40, true, false},
      {{"/LEN=41.5", "a"}, "a", "", "__", ".TST", 42, true, false},
      {{"/LENGTH=7", "/WIDTH= 60", "a"}, "a", "", "__", ".TST", 60, true, false},
      {{"/WIDTH=1E2", "a"}, "a", "", "__", ".TST", 100, true, false},
      {{"/WIDTH=.6", "a"}, "a", "", "__", ".TST", 1, true, false},
      {{"/WIDTH=32767", "a"}, "a", "", "__", ".TST", 32767, true, false},
      {{"/WRAP", "/-WRAP", "a"}, "a", "", "__", ".TST", 80, false, false},
      {{"/-wrap", "/wrap", "a"}, "a", "", "__", ".TST", 80, true, false},
      {{"/debug", "a"}, "a", "", "__", ".TST", 80, true, true},
      {{"/DEBUG", "/-DEBUG", "a"}, "a", "", "__", ".TST", 80, true, false},
      {{"--width=60", "--no-wrap", "--debug", "a"}, "a", "", "__", ".TST", 60, false, true},
      {{"--WRAP", "--no-debug", "--ext=.lst", "--continuation=+", "a"},
       "a",
       "",
       "+",
       ".LST",
       80,
       true,
       false},
      {{"/cont=+", "a"}, "a", "", "+", ".TST", 80, true, false},
      {{"/CONT=", "a"}, "a", "", "", ".TST", 80, true, false},
      {{"/cont=ab", "a"}, "a", "", "AB", ".TST", 80, true, false},
      {{"/ext=.lst", "a"}, "a", "", "__", ".LST", 80, true, false},
      {{"/EXT=.", "a"}, "a", "", "__", ".", 80, true, false},
      {{"/home/ann/Sales.doc", "/tmp/Out"},
       "/home/ann/Sales.doc",
       "/tmp/Out",
       "__",
       ".TST",
       80,
       true,
       false},
      {{"--", "/?"}, "/?", "", "__", ".TST", 80, true, false},
      {{"--", "-h", "HELP"}, "-h", "HELP", "__", ".TST", 80, true, false},
      {{"a", "--", "--"}, "a", "--", "__", ".TST", 80, true, false},
      {{"", "a", ""}, "a", "", "__", ".TST", 80, true, false},
      // The eleventh word and later ones are not looked at.
      {{"a", "b", "/WRAP", "/WRAP", "/WRAP", "/WRAP", "/WRAP", "/WRAP", "/WRAP", "/-WRAP", "/BAD",
        "c"},
       "a",
       "b",
       "__",
       ".TST",
       80,
       false,
       false},
      // The first "--" takes no position: "a" is the tenth word.
      {{"/-WRAP", "/-WRAP", "/-WRAP", "/-WRAP", "/-WRAP", "/-WRAP", "/-WRAP", "/-WRAP", "/-WRAP",
        "--", "a"},
       "a",
       "",
       "__",
       ".TST",
       80,
       false,
       false},
  };
  for (const Case& c : cases) {
    Parsed parsed = ParseWords(c.args);
    const std::string shown = c.args.front();
    // ASSERT leaves the test here, because after an early end the settings compared below would be
    // mere defaults.
    ASSERT_FALSE(parsed.status.has_value()) << shown << ": " << parsed.console;
    EXPECT_EQ(parsed.console, "") << shown;
    EXPECT_EQ(parsed.settings.inputFile, c.input) << shown;
    EXPECT_EQ(parsed.settings.outputFile, c.output) << shown;
    EXPECT_EQ(parsed.settings.continuation, c.continuation) << shown;
    EXPECT_EQ(parsed.settings.outputExtension, c.extension) << shown;
    EXPECT_EQ(parsed.settings.wrapWidth, c.width) << shown;
    EXPECT_EQ(parsed.settings.wrap, c.wrap) << shown;
    EXPECT_EQ(parsed.settings.debugEcho, c.debug) << shown;
  }
}

struct Checked {
  std::optional<int> status;
  std::string message;  // of an I/O failure
  std::string console;
  ExtractorSettings settings;
};

// Works as ParseWords does, but through ParseExtractorOptions, and also keeps the exception's
// message, which in the I/O failure tested below does not appear on the console.
Checked Check(const std::vector<std::string>& args) {
  Checked checked;
  common::StringSink screen;
  common::Console console(screen, {});
  try {
    checked.settings = ParseExtractorOptions(args, console);
  } catch (const common::RunEnd& end) {
    checked.status = end.status;
    checked.message = end.message;
  }
  checked.console = screen.text;
  return checked;
}

TEST(ExtractorFilesTest, DerivesTheOutputName) {
  common::TestDir dir;
  // The inputs must exist, or the run would end with a "Could not find" line.
  dir.WriteFile("report", "x");
  dir.WriteFile("Sales.v2.doc", "x");
  dir.MakeDir("my.dir");
  dir.WriteFile("my.dir/data.wp", "x");
  const std::string d = dir.Path();
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {{d + "/report"}, d + "/report", d + "/report.TST"},
      {{d + "/report", "/EXT=.cel"}, d + "/report", d + "/report.CEL"},
      {{d + "/Sales.v2.doc"}, d + "/Sales.v2.doc", d + "/Sales.TST"},
      {{d + "/my.dir/data.wp"}, d + "/my.dir/data.wp", d + "/my.dir/data.TST"},
      {{d + "/my.dir/../report", d + "//my.dir/./Out.txt"}, d + "/report", d + "/my.dir/Out.txt"},
      {{d + "/report", d + "/new"}, d + "/report", d + "/new"},
  };
  for (const Case& c : cases) {
    Checked checked = Check(c.args);
    ASSERT_FALSE(checked.status.has_value()) << checked.console;
    EXPECT_EQ(checked.settings.inputFile, c.input);
    EXPECT_EQ(checked.settings.outputFile, c.output);
    EXPECT_EQ(checked.console, "Reading: " + c.input + "\nWriting: " + c.output + "\n");
  }
}

TEST(ExtractorFilesTest, RelativeNamesStartAtTheCurrentDirectory) {
  common::TestDir dir;
  dir.WriteFile("Report", "x");
  dir.EnterDir();
  // Read after EnterDir, since the expected names start at the directory the process is then in.
  const std::string d = std::filesystem::current_path().string();
  Checked checked = Check({"Report"});
  ASSERT_FALSE(checked.status.has_value()) << checked.console;
  EXPECT_EQ(checked.console, "Reading: " + d + "/Report\nWriting: " + d + "/Report.TST\n");
}

// Every case must end the run. Usage errors and a missing input give status 0 and explain
// themselves on the console; a directory as outfile is an I/O failure, with status 1 and its text
// in the exception.
TEST(ExtractorFilesTest, RefusesBeforeAnythingIsOpened) {
  common::TestDir dir;
  const std::string d = dir.Path();
  dir.WriteFile("a.doc", "x");
  dir.MakeDir("sub");
  // Two more names for a.doc, a symbolic link and a hard link. Their path texts differ from the
  // input's, so only a comparison of the files themselves can find them the same.
  ASSERT_EQ(::symlink((d + "/a.doc").c_str(), (d + "/soft.tst").c_str()), 0);
  ASSERT_EQ(::link((d + "/a.doc").c_str(), (d + "/hard.tst").c_str()), 0);
  const std::string same = "Input file and output file are the same.  Rejected request.\n" + kHelp;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string console;
    std::string message;
  };
  const Case cases[] = {
      {{d + "/none.doc"},
       0,
       "Reading: " + d + "/none.doc\nCould not find " + d + "/none.doc\n",
       ""},
      {{d + "/sub"}, 0, "Reading: " + d + "/sub/*\nCould not find " + d + "/sub/*\n", ""},
      {{d + "/a.doc", d + "/a.doc"},
       0,
       "Reading: " + d + "/a.doc\nWriting: " + d + "/a.doc\n" + same,
       ""},
      {{d + "/a.doc", d + "/sub/../a.doc"},
       0,
       "Reading: " + d + "/a.doc\nWriting: " + d + "/a.doc\n" + same,
       ""},
      {{d + "/a.doc", d + "/soft.tst"},
       0,
       "Reading: " + d + "/a.doc\nWriting: " + d + "/soft.tst\n" + same,
       ""},
      {{d + "/a.doc", d + "/hard.tst"},
       0,
       "Reading: " + d + "/a.doc\nWriting: " + d + "/hard.tst\n" + same,
       ""},
      {{d + "/a.doc", d + "/sub"},
       1,
       "Reading: " + d + "/a.doc\nWriting: " + d + "/sub/*\n",
       "Cannot create " + d + "/sub/*: Is a directory"},
  };
  for (const Case& c : cases) {
    Checked checked = Check(c.args);
    EXPECT_EQ(checked.status, c.status) << c.args.back();
    EXPECT_EQ(checked.console, c.console) << c.args.back();
    EXPECT_EQ(checked.message, c.message) << c.args.back();
  }
  // Nothing was created or emptied.
  EXPECT_EQ(common::ReadWholeFile(d + "/a.doc"), "x");
  EXPECT_FALSE(std::filesystem::exists(d + "/a.TST"));
  // The name that the default extension would give for the missing input.
  EXPECT_FALSE(std::filesystem::exists(d + "/none.TST"));
}

}  // namespace
}  // namespace extractor
