#include "common/input_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/cell_store.h"
#include "common/early_end.h"
#include "common/process.h"

namespace common {
namespace {

// Large enough that a pipe's worth of input costs one read and one write.
constexpr size_t kCopyBuffer = 1 << 18;

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure.
int WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

InputSpool::~InputSpool() {
  Remove();
}

void InputSpool::Remove() {
  RemoveScratchFile(fd_, path_, ScratchSlot::INPUT_SPOOL);
}

void InputSpool::Fill(InputFile& input, std::string directory) {
  Remove();
  if (directory.empty()) directory = ScratchDirectory();
  fd_ = CreateScratchFile(directory, ScratchSlot::INPUT_SPOOL, path_);
  try {
    std::string buffer(kCopyBuffer, '\0');
    for (;;) {
      const size_t got = input.ReadInto(buffer.data(), buffer.size());
      if (got == 0) break;
      if (int err = WriteAll(fd_, buffer.data(), got)) FailIo("write", path_, err);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) FailIo("close", path_, errno);
  } catch (...) {
    Remove();
    throw;
  }
}

}  // namespace common
