// Test support only (included by *_test.cc, never by the programs): a check run in a child
// process in which no new thread can start, as on a system that gives no more.
#pragma once

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#endif

namespace common {

/// What RunWithoutThreads returns when the child could not be set up: the check did not run.
inline constexpr int NO_THREADS_UNSUPPORTED = 77;

/// Runs `check()` in a child process in which every clone fails with EAGAIN, so that a
/// thread start throws std::system_error; returns 0 when it held, 1 when it did not, 2 when
/// it threw, another status when the child ended otherwise (NO_THREADS_UNSUPPORTED: not run).
template <class Check>
int RunWithoutThreads(Check check) {
#if defined(__x86_64__)
  const pid_t pid = ::fork();
  if (pid < 0) return NO_THREADS_UNSUPPORTED;
  if (pid == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      ::_exit(NO_THREADS_UNSUPPORTED);
    }
    // _exit, whatever the check does: the child leaves the parent's files, its test
    // report and the rest of its tests alone.
    int result = 2;
    try {
      result = check() ? 0 : 1;
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return NO_THREADS_UNSUPPORTED;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#else
  static_cast<void>(check);
  return NO_THREADS_UNSUPPORTED;
#endif
}

}  // namespace common
