#include "common/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/process.h"

namespace common {

ReadAhead::ReadAhead(int fd, std::size_t blockSize, std::size_t frontRoom, std::size_t blocks)
    : fd_(fd), blockSize_(blockSize), frontRoom_(frontRoom), blocks_(blocks < 1 ? 1 : blocks) {
  const AllSignalsBlocked blocked;
  thread_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  taken_.notify_one();
  thread_.join();
}

void ReadAhead::Run() {
  for (std::size_t at = 0;; at = (at + 1) % blocks_.size()) {
    Block& block = blocks_[at];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      taken_.wait(lock, [&] { return stopping_ || !block.full; });
      if (stopping_) return;
    }
    // An empty block is the thread's alone until it is marked full.
    if (block.bytes.size() < frontRoom_ + blockSize_) block.bytes.resize(frontRoom_ + blockSize_);
    ssize_t n;
    do {
      n = ::read(fd_, block.bytes.data() + frontRoom_, blockSize_);
    } while (n < 0 && errno == EINTR);
    block.error = n < 0 ? errno : 0;
    block.size = n > 0 ? static_cast<std::size_t>(n) : 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      block.full = true;
    }
    filled_.notify_one();
    if (n <= 0) return;  // the end, or a failure: every later Take sees it
  }
}

std::size_t ReadAhead::Take(std::string& buffer, int& error) {
  Block& block = blocks_[next_];
  std::unique_lock<std::mutex> lock(mutex_);
  filled_.wait(lock, [&] { return block.full; });
  error = block.error;
  const std::size_t size = block.size;
  if (size == 0) return 0;  // left full: the thread has ended, and so do later calls
  std::swap(block.bytes, buffer);
  block.full = false;
  next_ = (next_ + 1) % blocks_.size();
  lock.unlock();
  taken_.notify_one();
  return size;
}

}  // namespace common
