#include "common/ordered_workers.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/test_cpus.h"

namespace common {
namespace {

struct NumberJob {
  int number = -1;
  std::string text;  // the work's result
};

// Jobs that take very different times come back in the order they were given.
TEST(OrderedWorkersTest, HandsJobsBackInOrder) {
  for (unsigned workers : {1u, 2u, 5u}) {
    std::vector<std::string> used;
    {
      OrderedWorkers<NumberJob> pool(
          workers,
          [](NumberJob& job, unsigned) {
            if (job.number % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            job.text = std::to_string(job.number);
          },
          [&used](NumberJob& job) { used.push_back(job.text); });
      NumberJob job;
      for (int i = 0; i < 200; ++i) {
        job.number = i;
        pool.Submit(job);
      }
      pool.Finish();
    }
    ASSERT_EQ(used.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(used[static_cast<std::size_t>(i)], std::to_string(i));
  }
}

// A failure in the work or in its use reaches the submitting thread; the jobs before it
// are used, none after it.
TEST(OrderedWorkersTest, RethrowsTheFirstFailure) {
  for (bool inUse : {false, true}) {
    std::vector<int> used;
    OrderedWorkers<NumberJob> pool(
        3,
        [inUse](NumberJob& job, unsigned) {
          if (!inUse && job.number == 5) throw std::runtime_error("work 5");
        },
        [inUse, &used](NumberJob& job) {
          if (inUse && job.number == 5) throw std::runtime_error("use 5");
          used.push_back(job.number);
        });
    NumberJob job;
    bool thrown = false;
    try {
      for (int i = 0; i < 100; ++i) {
        job.number = i;
        pool.Submit(job);
      }
      pool.Finish();
    } catch (const std::runtime_error& e) {
      thrown = true;
      EXPECT_EQ(std::string(e.what()), inUse ? "use 5" : "work 5");
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

// Leaving with jobs in flight (an early end of the run) stops every thread.
TEST(OrderedWorkersTest, StopsWithJobsInFlight) {
  OrderedWorkers<NumberJob> pool(
      2, [](NumberJob&, unsigned) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
      [](NumberJob&) {});
  NumberJob job;
  for (int i = 0; i < 4; ++i) pool.Submit(job);
}

// Signals go to the submitting thread, whose handlers end the run: the workers and the
// taking thread block them all, and the submitter's mask is as it was.
TEST(OrderedWorkersTest, ThreadsBlockSignals) {
  const auto blocked = [] {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1;
  };
  ASSERT_FALSE(blocked());
  std::atomic<int> workersBlocked{0};
  std::atomic<int> usesBlocked{0};
  {
    OrderedWorkers<NumberJob> pool(
        3, [&](NumberJob&, unsigned) { workersBlocked += blocked() ? 1 : 0; },
        [&](NumberJob&) { usesBlocked += blocked() ? 1 : 0; });
    EXPECT_FALSE(blocked());
    NumberJob job;
    for (int i = 0; i < 20; ++i) pool.Submit(job);
    pool.Finish();
  }
  EXPECT_EQ(workersBlocked, 20);
  EXPECT_EQ(usesBlocked, 20);
}

// The workers follow the CPUs this process may run on: one less than those, at most the
// limit, and none when it may run on one CPU only, whatever the machine has.
TEST(OrderedWorkersTest, WorkerCountFollowsTheAllowedCpus) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  const unsigned cpus = static_cast<unsigned>(CPU_COUNT(&before));
  EXPECT_EQ(UsableCpuCount(), cpus);
  EXPECT_EQ(WorkerCountFor(3), cpus < 2 ? 0u : std::min(cpus - 1, 3u));
  const auto [usable, workers] = OnOneCpu([] {
    return std::pair{UsableCpuCount(), WorkerCountFor(3)};
  });
  EXPECT_EQ(usable, 1u);
  EXPECT_EQ(workers, 0u);
}

}  // namespace
}  // namespace common
