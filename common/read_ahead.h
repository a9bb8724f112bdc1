// Reads a file on a thread of its own, a few blocks ahead of its reader, so that copying
// the bytes out of the system's cache overlaps the reader's work on the blocks before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace common {

/// One file read ahead in blocks, taken back in order.
class ReadAhead {
 public:
  /// Starts reading `fd` from its offset in blocks of `blockSize` bytes, each stored
  /// `frontRoom` bytes into its buffer, at most `blocks` blocks ahead.  The thread blocks
  /// every signal.  Throws std::system_error when no thread can be started.
  ReadAhead(int fd, std::size_t blockSize, std::size_t frontRoom, std::size_t blocks = 2);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  /// Stops the thread and joins it; the file stays open.
  ~ReadAhead();

  /// Waits for the next block and swaps its buffer with `buffer`, whose room the thread
  /// reuses: the block's bytes are then buffer[frontRoom, frontRoom + size).  Returns the
  /// size, 0 at the end; a read failure sets `error` to its errno (and returns 0), as every
  /// call after it does.
  std::size_t Take(std::string& buffer, int& error);

 private:
  struct Block {
    std::string bytes;
    std::size_t size = 0;
    int error = 0;
    bool full = false;  // read and not yet taken
  };
  void Run();

  const int fd_;
  const std::size_t blockSize_;
  const std::size_t frontRoom_;
  std::vector<Block> blocks_;
  std::size_t next_ = 0;  // the block Take hands out next (the thread fills in the same order)
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable filled_;  // a block was read
  std::condition_variable taken_;   // a block was taken, or the thread must stop
  std::thread thread_;
};

}  // namespace common
