// Worker threads for jobs whose results must be used in the order the jobs were given:
// a fixed ring of job slots, filled by one thread, worked on by the others, and taken back
// in order, so that memory stays bounded by the ring whatever the input's size.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/process.h"

namespace common {

/// The CPUs this process may run on (its affinity mask), at least 1.
unsigned UsableCpuCount();

/// The number of worker threads worth starting beside the calling thread: none on one CPU,
/// else one less than the usable CPUs, at most `most`.
unsigned WorkerCountFor(unsigned most);

/// Constructs `into` from `args`, which starts threads; false, `into` left empty, when the
/// system gives no thread (std::system_error), so that the caller does the work itself.
template <class T, class... Args>
bool TryStart(std::optional<T>& into, Args&&... args) {
  try {
    into.emplace(std::forward<Args>(args)...);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

/// Runs `work(job, worker)` on worker threads for every submitted job and hands the jobs,
/// in submission order, to `use(job)` on a thread of its own, so that the submitting
/// thread goes on reading while finished jobs are used.  Jobs are swapped in and out of a
/// fixed ring, so a recycled job keeps the room of its buffers.  An exception thrown by
/// `work` or `use` stops the taking and is rethrown by the next Submit or by Finish.  The
/// destructor stops and joins every thread (jobs not yet used are dropped), so an early end
/// of the run leaves no thread behind.
template <class Job>
class OrderedWorkers {
 public:
  using Work = std::function<void(Job& job, unsigned worker)>;
  using Use = std::function<void(Job& job)>;

  /// Starts the taking thread and `workers` threads (at least 1; fewer when the system
  /// gives no more, none of them being a std::system_error), with a ring of `workers` + 4
  /// slots, or `slots` when more.  The threads block every signal, so that signals reach
  /// the calling thread.
  OrderedWorkers(unsigned workers, Work work, Use use, std::size_t slots = 0)
      : work_(std::move(work)), use_(std::move(use)) {
    if (workers < 1) workers = 1;
    slots_.resize(std::max(static_cast<std::size_t>(workers) + 4, slots));
    threads_.reserve(workers + 1);
    const AllSignalsBlocked blocked;
    try {
      threads_.emplace_back([this] { Take(); });
      for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this, w] { Serve(w); });
    } catch (const std::system_error&) {
      if (threads_.size() < 2) {
        Stop();
        throw;
      }
    }
  }
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;
  ~OrderedWorkers() { Stop(); }

  /// Queues `job`, swapped with a used one, which `job` then holds; when the ring is full,
  /// waits until a quarter of it is free.
  void Submit(Job& job) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waking a sleeping thread takes tens of microseconds: the submitter sleeps once for
      // a few jobs, not once a job, and refills while most of the ring is still queued, so
      // that a user faster than the workers does not run dry while they catch up.
      if (submitted_ - taken_ == slots_.size()) {
        waiting_ = true;
        freed_.wait(lock, [this] { return failure_ || HasRoom(); });
        waiting_ = false;
      }
      if (failure_) std::rethrow_exception(failure_);
      Slot& slot = slots_[submitted_ % slots_.size()];
      std::swap(slot.job, job);
      slot.done = false;
      ++submitted_;
    }
    queued_.notify_one();
  }

  /// Waits until every job submitted has been used; rethrows a failure.
  void Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_ = true;
    freed_.wait(lock, [this] { return failure_ || taken_ == submitted_; });
    waiting_ = false;
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    done_.notify_all();
    freed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  std::size_t InFlight() const { return submitted_ - taken_; }
  // A quarter of the ring (at least one slot) is free.
  bool HasRoom() const {
    return InFlight() + std::max<std::size_t>(1, slots_.size() / 4) <= slots_.size();
  }
  struct Slot {
    Job job;
    bool done = false;  // worked on; which slot is queued or in use follows from the counters
    std::exception_ptr failure;
  };

  void Serve(unsigned worker) {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        queued_.wait(lock, [this] { return stopping_ || started_ < submitted_; });
        if (stopping_) return;
        slot = &slots_[started_ % slots_.size()];
        ++started_;
      }
      // A slot begun and not done is this worker's alone.
      try {
        work_(slot->job, worker);
      } catch (...) {
        slot->failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot->done = true;
      }
      done_.notify_one();
    }
  }

  void Take() {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] {
          return stopping_ || (taken_ < submitted_ && slots_[taken_ % slots_.size()].done);
        });
        if (stopping_) return;
        slot = &slots_[taken_ % slots_.size()];
      }
      // A done slot is the taker's alone until it is counted as taken.
      std::exception_ptr failure = std::exchange(slot->failure, nullptr);
      bool wake = false;
      if (!failure) {
        try {
          use_(slot->job);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure) {
          failure_ = failure;
          stopping_ = true;
        }
        ++taken_;
        wake = waiting_ && (failure || HasRoom() || taken_ == submitted_);
      }
      if (wake) freed_.notify_one();
      if (failure) queued_.notify_all();
      if (failure) return;
    }
  }

  Work work_;
  Use use_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable queued_;  // a job was queued, or the threads must stop
  std::condition_variable done_;    // a job is done (the taker waits for the oldest)
  std::condition_variable freed_;   // a job was used (the submitter waits for room)
  std::size_t submitted_ = 0;       // jobs queued so far (all counters under the mutex)
  std::size_t started_ = 0;         // jobs a worker has begun
  std::size_t taken_ = 0;           // jobs used
  bool stopping_ = false;
  bool waiting_ = false;        // the submitter waits for room or for the end
  std::exception_ptr failure_;  // the first failure of a job or of its use
};

}  // namespace common
