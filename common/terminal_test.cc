#include "common/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace common {
namespace {

// One byte from `fd`, or -1.
int ReadOne(int fd) {
  unsigned char c = 0;
  return ::read(fd, &c, 1) == 1 ? c : -1;
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The keyboard of a child process whose controlling terminal is a pseudo-terminal that
// the test types into.  The child reports each key it gets as one byte on a pipe.
TEST(TerminalKeyboardTest, KeysEscapeAndRestoredMode) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slaveName = ::ptsname(master);
  int report[2];
  int go[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(go), 0);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int slave = ::open(slaveName.c_str(), O_RDWR);
    if (slave < 0) ::_exit(20);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    termios before{};
    ::tcgetattr(0, &before);
    auto say = [&](int value) {
      unsigned char b = static_cast<unsigned char>(value & 0xFF);
      if (::write(report[1], &b, 1) != 1) ::_exit(21);
    };
    {
      TerminalKeyboard keyboard;
      say(keyboard.Present() ? 'P' : 'N');
      termios raw{};
      ::tcgetattr(0, &raw);
      say((raw.c_lflag & (ICANON | ECHO)) == 0 && (raw.c_lflag & ISIG) != 0 ? 'R' : 'C');
      ReadOne(go[0]);  // an arrow key and "x" were typed
      say(keyboard.Wait() == KEY_OTHER ? 'O' : '?');
      say(keyboard.Wait());
      say(keyboard.Poll() == KEY_NONE ? '-' : '?');
      ReadOne(go[0]);  // a lone Escape was typed
      say(keyboard.Wait() == KEY_ESCAPE ? 'E' : '?');
    }
    termios after{};
    ::tcgetattr(0, &after);
    say(after.c_lflag == before.c_lflag ? 'S' : 'L');
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(go[0]);
  EXPECT_EQ(ReadOne(report[0]), 'P');
  EXPECT_EQ(ReadOne(report[0]), 'R');
  WriteAll(master, "\x1b[1;5Ax");
  WriteAll(go[1], "g");
  EXPECT_EQ(ReadOne(report[0]), 'O');
  EXPECT_EQ(ReadOne(report[0]), 'x');
  EXPECT_EQ(ReadOne(report[0]), '-');
  WriteAll(master, "\x1b");
  WriteAll(go[1], "g");
  EXPECT_EQ(ReadOne(report[0]), 'E');
  EXPECT_EQ(ReadOne(report[0]), 'S');
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(master);
  ::close(report[0]);
  ::close(go[1]);
}

TEST(TerminalKeyboardTest, NoKeyboardWithoutATerminal) {
  // Under the test runner standard input is normally not a terminal; a keyboard exists
  // only when both ends are terminals.
  if (StdinIsTerminal() && StdoutIsTerminal()) GTEST_SKIP() << "run from a terminal";
  TerminalKeyboard keyboard;
  EXPECT_FALSE(keyboard.Present());
  EXPECT_EQ(keyboard.Poll(), KEY_NONE);
  EXPECT_EQ(keyboard.Wait(), KEY_NONE);
}

TEST(EscapePollerTest, NoticesEscapeAmongOtherKeys) {
  ScriptedKeyboard keys({'a', KEY_OTHER, KEY_ESCAPE});
  EscapePoller poller(keys);
  EXPECT_TRUE(poller.EscapePressed());
  NoKeyboard none;
  EscapePoller quiet(none);
  EXPECT_FALSE(quiet.EscapePressed());
}

}  // namespace
}  // namespace common
