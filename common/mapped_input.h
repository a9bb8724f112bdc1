// A regular input file mapped into memory, so that a scan reads its bytes in place instead
// of copying them out of the page cache.  A page that the file no longer holds (it was
// truncated while mapped) or cannot give (an I/O error) would end the process with SIGBUS:
// here it reads as zeros instead, and the offset of the first such page is kept, so that
// the scan stops there and the run ends as a read would have.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

/// The first `length` bytes of the file open on `fd` (not owned), mapped read-only while
/// the object lives.  One mapping at a time in a process: the SIGBUS handler serves it.
class MappedInput {
 public:
  /// Maps the bytes; Bytes() is empty when they cannot be mapped (the caller reads them).
  MappedInput(int fd, std::uint64_t length);
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;
  /// Unmaps the bytes and restores the SIGBUS action found at the mapping.
  ~MappedInput();

  /// The mapped bytes; empty when nothing is mapped.
  std::string_view Bytes() const { return bytes_; }

  /// The offset of the first page that read as zeros in place of the file's bytes, a page
  /// boundary; the mapping's size when none did.  Valid once the bytes before it were read.
  std::uint64_t FirstLostOffset() const;

  /// Lets the pages before `offset` go from the process's memory (they stay in the page
  /// cache), once they make RELEASE_BYTES: a scan that reads no byte before `offset` again
  /// keeps bounded memory, however large the file.
  void Release(std::uint64_t offset);

  /// Bytes that Release lets go at a time.
  static constexpr std::uint64_t RELEASE_BYTES = std::uint64_t{1} << 22;

  /// True when the file is now shorter than the mapping (it was truncated), so that a lost
  /// page is the end of the file rather than a failure to read it.
  bool Truncated() const;

 private:
  int fd_;
  std::string_view bytes_;
  std::uint64_t released_ = 0;  // the pages before this offset are let go
};

}  // namespace common
