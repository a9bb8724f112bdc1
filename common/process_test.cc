/*
 * Checks how a run ends: by return, by exception, by a broken standard output and by a signal.
 * Cases that alter descriptors or signal handling, or that die, run in a forked child through
 * RunInChild. The parent then judges by the wait status, the captured standard error or the files
 * left in the test folder. Set-up failures in a child have exit codes of their own, such as 100
 * and 101, so that they don't pass for a result.
 */
#include "common/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "common/cell_store.h"
#include "common/early_end.h"
#include "common/files.h"
#include "common/test_dir.h"

namespace common {
namespace {

struct GuardedCase {
  std::function<void()> body;
  int status;
  std::string printed;
};

TEST(RunGuardedTest, ReturnsTheStatusAndPrintsTheMessage) {
  const GuardedCase cases[] = {
      {[] {}, 0, ""},
      {[] { EndRun(254); }, 254, ""},
      {[] { FailIo("create", "OUT.TAB", ENOSPC); }, 1,
       "Cannot create OUT.TAB: No space left on device\n"},
      {[] {
         // The escape byte in the name must be printed as a dot. The literal is split because "b"
         // is a hex digit and would join the escape.
         FailIo("open",
                "a\x1b"
                "b",
                ENOENT);
       },
       1, "Cannot open a.b: No such file or directory\n"},
  };
  for (const GuardedCase& c : cases) {
    StringSink sink;
    Console console(sink, ConsoleMode{true, false});
    EXPECT_EQ(RunGuarded(console, c.body), c.status);
    EXPECT_EQ(sink.text, c.printed);
  }
}

// Runs `child` in a forked process whose standard error goes to `errFile`; returns the
// wait status.
int RunInChild(const std::string& errFile, const std::function<int()>& child) {
  pid_t pid = ::fork();
  // The child leaves by _exit, so that it neither returns into the test runner nor flushes buffers
  // copied from the parent.
  if (pid == 0) {
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || ::dup2(err, 2) < 0) ::_exit(100);
    ::_exit(child());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(RunGuardedTest, OtherExceptionsStillUnwindAndEndWithStatusOne) {
  TestDir dir;
  const std::string folder = dir.Path();
  const std::string errFile = dir.Join("stderr");
  int status = RunInChild(errFile, [&] {
    StringSink sink;
    Console console(sink, ConsoleMode{false, false});
    return RunGuarded(console, [&] {
      // The store lives on the stack of the body, so its destructor runs only if the exception is
      // caught and the stack unwinds; the empty folder checked below depends on that.
      CellStore store;
      store.Create(folder);
      throw std::bad_alloc();
    });
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadWholeFile(errFile), "Cannot allocate memory\n");
  int left = 0;
  // rfind with position 0 can match only at the start, which makes this a prefix test; each match
  // adds 1.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    left += entry.path().filename().string().rfind("boxgrid-", 0) == 0;
  EXPECT_EQ(left, 0);
}

TEST(RunGuardedTest, BrokenStandardOutputIsReportedOnStandardError) {
  TestDir dir;
  const std::string errFile = dir.Join("stderr");
  int status = RunInChild(errFile, [] {
    ::signal(SIGPIPE, SIG_IGN);
    // With the read end closed, writing to the pipe fails with EPIPE. SIGPIPE has to be ignored
    // first, or it would kill the child before the error could be reported.
    int fds[2];
    if (::pipe(fds) != 0) return 101;
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    StdoutWriter out;
    Console console(out, ConsoleMode{false, false});
    return RunGuarded(console, [&] { console.PrintLine("BOXGRID"); });
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadWholeFile(errFile), "Cannot write standard output: Broken pipe\n");
}

TEST(PrepareProcessTest, ReopensClosedDescriptorsAndIgnoresSigpipe) {
  TestDir dir;
  int status = RunInChild(dir.Join("stderr"), [] {
    ::close(0);
    ::close(1);
    PrepareProcess();
    if (::fcntl(0, F_GETFD) == -1 || ::fcntl(1, F_GETFD) == -1) return 10;
    // /dev/null accepts the byte only if descriptor 1 was opened for writing, so this also checks
    // the open mode.
    if (::write(1, "x", 1) != 1) return 11;
    struct sigaction sa {};
    ::sigaction(SIGPIPE, nullptr, &sa);
    return sa.sa_handler == SIG_IGN ? 0 : 12;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A process killed by a signal runs no destructors, so here the scratch file cannot be left to the
// CellStore destructor.
TEST(PrepareProcessTest, FatalSignalsRemoveTheStoreAndKillTheProcess) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TestDir dir;
    const std::string folder = dir.Path();
    int status = RunInChild(dir.Join("stderr"), [&] {
      PrepareProcess();
      CellStore store;
      // The folder has a trailing slash here and none in the test above, so both spellings are
      // tried.
      store.Create(folder + "/");
      store.Append(1, 1, "cell");
      ::raise(sig);
      return 0;  // not reached: the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      left += entry.path().filename().string().rfind("boxgrid-", 0) == 0;
    EXPECT_EQ(left, 0) << "signal " << sig;
  }
}

}  // namespace
}  // namespace common
