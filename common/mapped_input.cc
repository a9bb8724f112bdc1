#include "common/mapped_input.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>

namespace common {
namespace {

constexpr std::uintptr_t kNoneLost = std::numeric_limits<std::uintptr_t>::max();

// Read by the SIGBUS handler, hence plain globals of lock-free types.
std::atomic<std::uintptr_t> g_mapStart{0};
std::atomic<std::uintptr_t> g_mapEnd{0};
std::atomic<std::uintptr_t> g_pageSize{4096};
std::atomic<std::uintptr_t> g_firstLost{kNoneLost};  // an offset from g_mapStart
// Taken by the one mapping that the handler serves.
std::atomic<bool> g_taken{false};
// The SIGBUS action found at the mapping, put back when it goes.
struct sigaction g_previousAction {};

extern "C" void OnBusError(int sig, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t start = g_mapStart.load();
  if (at >= start && at < g_mapEnd.load()) {
    const std::uintptr_t page = at & ~(g_pageSize.load() - 1);
    // A page of zeros in place of the one the file cannot give (mmap is a plain system call,
    // safe here); the faulting read is then made again, on it.
    void* const zeros = ::mmap(reinterpret_cast<void*>(page), g_pageSize.load(), PROT_READ,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      std::uintptr_t lost = g_firstLost.load();
      while (page - start < lost && !g_firstLost.compare_exchange_weak(lost, page - start)) {
      }
      return;
    }
  }
  // Not a page of the mapping, or none could replace it: the default action, which the
  // faulting read, made again, meets.
  ::signal(sig, SIG_DFL);
}

}  // namespace

MappedInput::MappedInput(int fd, std::uint64_t length) : fd_(fd) {
  if (length == 0 || length > std::numeric_limits<std::size_t>::max() || g_taken.exchange(true)) {
    return;
  }
  const auto size = static_cast<std::size_t>(length);
  void* const bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (bytes == MAP_FAILED) {
    g_taken.store(false);
    return;
  }
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize > 0) g_pageSize.store(static_cast<std::uintptr_t>(pageSize));
  g_firstLost.store(kNoneLost);
  g_mapStart.store(reinterpret_cast<std::uintptr_t>(bytes));
  g_mapEnd.store(reinterpret_cast<std::uintptr_t>(bytes) + size);
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &g_previousAction) != 0) {
    g_mapStart.store(0);
    g_mapEnd.store(0);
    ::munmap(bytes, size);
    g_taken.store(false);
    return;
  }
  // Read once from its start to its end: the kernel need not keep its pages active.
  ::madvise(bytes, size, MADV_SEQUENTIAL);
  bytes_ = std::string_view(static_cast<const char*>(bytes), size);
}

MappedInput::~MappedInput() {
  if (bytes_.empty()) return;
  ::sigaction(SIGBUS, &g_previousAction, nullptr);
  g_mapStart.store(0);
  g_mapEnd.store(0);
  // The pages of zeros put in lie in the range: they go with it.
  ::munmap(const_cast<char*>(bytes_.data()), bytes_.size());
  g_taken.store(false);
}

void MappedInput::Release(std::uint64_t offset) {
  const std::uint64_t page = g_pageSize.load();
  const std::uint64_t upTo = std::min<std::uint64_t>(offset, bytes_.size()) / page * page;
  if (upTo < released_ + RELEASE_BYTES) return;
  // Clean pages of a file: dropped from the mapping, read again from the file if touched.
  ::madvise(const_cast<char*>(bytes_.data()) + released_, upTo - released_, MADV_DONTNEED);
  released_ = upTo;
}

std::uint64_t MappedInput::FirstLostOffset() const {
  return std::min<std::uint64_t>(g_firstLost.load(), bytes_.size());
}

bool MappedInput::Truncated() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < bytes_.size();
}

}  // namespace common
