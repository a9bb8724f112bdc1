/*
 * Runs PreviewRun over a table of command lines and BOXGRID values and compares both early choices
 * with the expected ones. Each case builds a run of its own, so no option carries over to the
 * next, and the run's console must stay empty.
 */
#include "formatter/front_door.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatter/option_test_run.h"

namespace formatter {
namespace {

TEST(PreviewRunTest, ReadsTheCommandLineAndBoxgridAsParsingDoes) {
  struct Case {
    std::vector<std::string> args;
    const char* variable;  // BOXGRID, nullptr: unset
    bool quiet;
    bool tableToStdout;
  } cases[] = {
      {{"-", "/2"}, nullptr, false, true},
      {{"in.txt", "-", "--quiet"}, nullptr, true, true},
      {{"-", "out.tab"}, nullptr, false, false},
      {{"in.txt"}, "/QUIET", true, false},
      {{"--", "-"}, nullptr, false, true},
      {{"/CONT", "-", "in.txt"}, nullptr, false, false},  // "-" is /CONT's value
      {{"--quiet", "-", "/BAD"}, nullptr, true, true},    // set before the refused word
      {{"/?", "--quiet"}, nullptr, false, false},         // help ends the words
  };
  for (const Case& c : cases) {
    OptionTestRun run;
    run.ctx.args = c.args;
    if (c.variable != nullptr) run.env["BOXGRID"] = c.variable;
    const EarlyChoices early = PreviewRun(run.ctx);
    // The first word of a case labels its failure, so args must hold at least one word.
    EXPECT_EQ(early.quiet, c.quiet) << c.args[0];
    EXPECT_EQ(early.tableToStdout, c.tableToStdout) << c.args[0];
    EXPECT_EQ(run.Shown(), "");
  }
}

}  // namespace
}  // namespace formatter
