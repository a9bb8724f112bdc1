/*
 * Counts the CPUs in the process's affinity mask and derives the number of workers from it.
 */
#include "common/ordered_workers.h"

#include <sched.h>

#include <algorithm>

namespace common {

unsigned UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  // hardware_concurrency may return 0 when it cannot tell, hence the floor.
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned WorkerCountFor(unsigned most) {
  const unsigned cpus = UsableCpuCount();
  if (cpus < 2) return 0;
  return std::min(cpus - 1, most);
}

}  // namespace common
