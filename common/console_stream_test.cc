/*
 * Drives a Console through a ConsoleStream into two string sinks, checking which sink gets each
 * line and when a held line appears.
 */
#include "common/console_stream.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ConsoleStreamTest, RoutesAndGivesTheModeOfTheStream) {
  StringSink out;
  StringSink err;
  // The two streams get opposite modes, so IsTerminal() reveals whether the console's mode
  // followed the route.
  ConsoleStream stream(out, ConsoleMode{true, true}, err, ConsoleMode{false, false});
  Console console(stream, ConsoleMode{true, true});
  console.PrintLine("banner");
  RouteConsole(console, &stream, true);
  EXPECT_FALSE(console.IsTerminal());
  console.PrintLine("progress");
  RouteConsole(console, &stream, false);
  EXPECT_TRUE(console.IsTerminal());
  console.PrintLine("back");
  EXPECT_EQ(out.text, "banner\nback\n");
  EXPECT_EQ(err.text, "progress\n");
}

TEST(ConsoleStreamTest, HeldLineComesOnlyBeforeTheNextBytes) {
  StringSink out;
  StringSink err;
  ConsoleStream stream(out, ConsoleMode{}, err, ConsoleMode{});
  Console console(stream, ConsoleMode{});
  HoldContextLine(console, &stream, "InFile:  a  Scanning...");
  // Flush does not count as output: the held line stays back until the first PrintLine, and the
  // second one does not repeat it.
  console.Flush();
  EXPECT_EQ(out.text, "");
  console.PrintLine("Required column count missing.");
  console.PrintLine("more");
  EXPECT_EQ(out.text, "InFile:  a  Scanning...\nRequired column count missing.\nmore\n");
  // Nothing is printed after this Hold, so the sink's text stays as it was.
  HoldContextLine(console, &stream, "never shown");
  HoldContextLine(console, nullptr, "nothing to hold it");
  EXPECT_EQ(out.text, "InFile:  a  Scanning...\nRequired column count missing.\nmore\n");
}

}  // namespace
}  // namespace common
