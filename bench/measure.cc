// Runs one command and records its wall time, CPU times and peak resident memory.
// The benchmark driver starts this small launcher instead of the command itself: a child forked
// from a large process (an interpreter) starts with the parent's pages counted in its peak
// resident memory, while a child forked from here starts with almost nothing.
//
// Usage: measure RESULT_FILE PROGRAM [ARGUMENT...]
// Standard input, output and error are passed on to PROGRAM unchanged. RESULT_FILE receives one
// line "status=N signal=N wall=SECONDS user=SECONDS sys=SECONDS maxrss_kb=N". The launcher
// exits 0 once the line is written, 2 when it cannot start or measure the command.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

/// What one finished child cost.
struct Measurement {
  int exitStatus = 0;    ///< exit status, or 0 when a signal ended it
  int signalNumber = 0;  ///< the ending signal, or 0
  double wallSeconds = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  long maxRssKb = 0;
};

/// Seconds of a monotonic clock.
double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Seconds held in a timeval.
double Seconds(const timeval& value) {
  return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) * 1e-6;
}

/// Prints a launcher failure on standard error.
void Complain(const std::string& what) {
  const std::string line = "measure: " + what + ": " + std::strerror(errno) + "\n";
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
    // Nothing more can be reported.
  }
}

/// Forks, runs argv in the child and waits for it. Returns false when it cannot.
bool RunMeasured(const std::vector<char*>& argv, Measurement& result) {
  const double start = MonotonicSeconds();
  const pid_t child = fork();
  if (child < 0) {
    Complain("fork");
    return false;
  }
  if (child == 0) {
    execvp(argv[0], argv.data());
    Complain(std::string("cannot run ") + argv[0]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  const double end = MonotonicSeconds();
  if (waited < 0) {
    Complain("wait4");
    return false;
  }
  result.wallSeconds = end - start;
  result.userSeconds = Seconds(usage.ru_utime);
  result.systemSeconds = Seconds(usage.ru_stime);
  result.maxRssKb = usage.ru_maxrss;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  result.signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return true;
}

/// Writes the result line to the named file.
bool WriteResult(const char* name, const Measurement& result) {
  char line[256];
  const int size = std::snprintf(line, sizeof line,
                                 "status=%d signal=%d wall=%.9f user=%.6f sys=%.6f maxrss_kb=%ld\n",
                                 result.exitStatus, result.signalNumber, result.wallSeconds,
                                 result.userSeconds, result.systemSeconds, result.maxRssKb);
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Complain(std::string("cannot create ") + name);
    return false;
  }
  const bool written = size > 0 && write(fd, line, static_cast<size_t>(size)) == size;
  if (!written) Complain(std::string("cannot write ") + name);
  return close(fd) == 0 && written;
}

}  // namespace bench

int main(int argc, char** argv) {
  if (argc < 3) {
    static const char kUsage[] = "usage: measure RESULT_FILE PROGRAM [ARGUMENT...]\n";
    if (write(STDERR_FILENO, kUsage, sizeof kUsage - 1) < 0) return 2;
    return 2;
  }
  std::vector<char*> command(argv + 2, argv + argc);
  command.push_back(nullptr);
  bench::Measurement result;
  if (!bench::RunMeasured(command, result)) return 2;
  return bench::WriteResult(argv[1], result) ? 0 : 2;
}
