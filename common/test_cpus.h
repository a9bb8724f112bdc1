// Test support only (included by *_test.cc, never by the programs): a call made while the
// process may run on one CPU, as under `taskset -c N`.
#pragma once

#include <sched.h>

#include <stdexcept>

namespace common {

/// The result of `f()` called while this thread may run on the first of its allowed CPUs
/// only; its affinity is restored afterwards.  Throws when the affinity cannot be set.
template <class F>
auto OnOneCpu(F f) {
  cpu_set_t before;
  if (::sched_getaffinity(0, sizeof before, &before) != 0) {
    throw std::runtime_error("sched_getaffinity failed");
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  if (::sched_setaffinity(0, sizeof one, &one) != 0) {
    throw std::runtime_error("sched_setaffinity failed");
  }
  struct Restore {
    cpu_set_t& set;
    ~Restore() { ::sched_setaffinity(0, sizeof set, &set); }
  } restore{before};
  return f();
}

}  // namespace common
