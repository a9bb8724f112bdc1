/*
 * Frames cells as records, an 11-byte header and then the text, gathers them in a write buffer and
 * appends that to a scratch file. Both Append forms and AppendJoined end in AppendParts, which
 * also notes marks, the offsets at which a reader may start. Rewind must come between the last
 * append and reading: it flushes the buffer and resets the read position. Next and NextView then
 * share one read buffer, while ReadPiece uses none of it. Reads and writes pass their own file
 * offsets, so neither moves the other's place.
 */
#include "common/cell_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/early_end.h"
#include "common/process.h"

namespace common {
namespace {

constexpr size_t kBuffer = 1 << 18;
constexpr size_t kHeader = CELL_RECORD_HEADER;

// Writes a record's header at `to`, field by field: a header put together elsewhere and
// copied in one load would wait for its narrow stores to retire.
void PutRecordHeader(char* to, int column, int align, bool dataText, std::uint64_t size) {
  to[0] = static_cast<char>(ColumnCode(column));
  to[1] = static_cast<char>(align);
  to[2] = dataText ? 1 : 0;
  // The length lands on an unaligned address in the machine's own byte order; ReadRecordHeader
  // copies it back the same way.
  std::memcpy(to + 3, &size, sizeof size);
}

}  // namespace

// Codes 10 to 13 stay unused, a range that takes in LF and CR: 9 stays 9, 10 becomes 14, 20
// becomes 24. ColumnFromCode must undo exactly this.
int ColumnCode(int column) {
  return column > 9 ? column + 4 : column;
}
int ColumnFromCode(int code) {
  return code > 13 ? code - 4 : code;
}

std::string ScratchDirectory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

CellStore::~CellStore() {
  Remove();
}

int CreateScratchFile(const std::string& directory, ScratchSlot slot, std::string& path) {
  std::string templ = directory;
  if (templ.empty() || templ.back() != '/') templ += '/';
  templ += "boxgrid-XXXXXX";
  // Held until the return, so that no fatal signal falls between the file's creation and its
  // registration, which would leave the file behind.
  FatalSignalsBlocked blocked;
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) FailIo("create", directory, errno);
  path = templ;
  RegisterScratchPath(path.c_str(), slot);
  return fd;
}

void RemoveScratchFile(int& fd, std::string& path, ScratchSlot slot) {
  FatalSignalsBlocked blocked;
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  if (!path.empty()) {
    // The slot is emptied while the path still exists; clearing the path afterwards makes a second
    // call do nothing.
    RegisterScratchPath(nullptr, slot);
    ::unlink(path.c_str());
    path.clear();
  }
}

void CellStore::Remove() {
  RemoveScratchFile(fd_, path_, ScratchSlot::CELL_STORE);
}

void CellStore::Create(std::string directory) {
  Remove();
  directory_ = directory.empty() ? ScratchDirectory() : std::move(directory);
  fd_ = CreateScratchFile(directory_, ScratchSlot::CELL_STORE, path_);
  // A new file is empty, and with a size of 0 Clear skips the truncation.
  fileSize_ = 0;
  Clear();
}

void CellStore::Clear() {
  if (watcher_ != nullptr) watcher_->Cleared();
  writeUsed_ = 0;
  readBuffer_.clear();
  readPos_ = 0;
  readOffset_ = 0;
  count_ = 0;
  marks_.clear();
  nextMark_ = 0;
  lastColumn_ = 0;
  if (fileSize_ > 0 && ::ftruncate(fd_, 0) != 0) FailIo("write", directory_, errno);
  fileSize_ = 0;
}

void CellStore::WriteAt(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(fileSize_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes no bytes sets no errno, so EIO stands in, and the loop cannot spin
      // without progress.
      int err = n < 0 ? errno : EIO;
      writeUsed_ = 0;
      FailIo("write", directory_, err);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    fileSize_ += static_cast<std::uint64_t>(n);
  }
}

void CellStore::FlushWrites() {
  if (writeUsed_ == 0) return;
  const std::uint64_t start = fileSize_;
  const std::string_view bytes(writeBuffer_.get(), writeUsed_);
  // Reset before the write, whose failure leaves this function early; the view still covers the
  // bytes, and a later flush cannot write them twice.
  writeUsed_ = 0;
  WriteAt(bytes);
  if (watcher_ != nullptr) watcher_->Written(start, bytes.size(), bytes);
}

void CellStore::MarkRecord(std::uint64_t offset) {
  // The column sits in the low 5 bits: offset 38 after a record of column 2 packs to 38 * 32 + 2 =
  // 1218. Offsets only grow, so the marks stay sorted for MarksUpTo.
  marks_.push_back(offset << kMarkColumnBits | static_cast<std::uint64_t>(lastColumn_));
  nextMark_ = offset + markInterval_;
}

std::size_t CellStore::MarksUpTo(std::uint64_t offset) const {
  // All column bits set make the key the largest mark possible at this offset: for 38 it is 1247,
  // so a mark of 1218 is counted.
  const std::uint64_t key = offset << kMarkColumnBits | kMarkColumnMask;
  return static_cast<std::size_t>(std::upper_bound(marks_.begin(), marks_.end(), key) -
                                  marks_.begin());
}

void CellStore::AppendParts(int column, int align, std::string_view head, std::string_view tail,
                            bool dataText) {
  const std::uint64_t size = head.size() + tail.size();
  // A record is never split between two buffers, so each flush writes whole records and starts at
  // a marked one.
  if (writeUsed_ + kHeader + size > writeBufferSize_) {
    FlushWrites();
    if (kHeader + size > writeBufferSize_) {
      // A record larger than the buffer goes straight to the file, a piece of its own.
      const std::uint64_t start = fileSize_;
      // Marked before lastColumn_ changes, since a mark carries the column of the record before
      // it.
      MarkRecord(start);
      if (column >= 1 && column <= STORE_COLUMNS) lastColumn_ = column;
      char header[kHeader];
      PutRecordHeader(header, column, align, dataText, size);
      WriteAt(std::string_view(header, kHeader));
      WriteAt(head);
      WriteAt(tail);
      ++count_;
      if (watcher_ != nullptr) {
        watcher_->Written(start, static_cast<std::size_t>(kHeader + size), {});
      }
      return;
    }
  }
  if (!writeBuffer_) writeBuffer_ = std::make_unique<char[]>(writeBufferSize_);
  const std::uint64_t offset = fileSize_ + writeUsed_;
  // The first record of a buffer is marked even past the most marks, because the flush reports its
  // offset to the watcher as a piece start.
  if (writeUsed_ == 0 || (offset >= nextMark_ && marks_.size() < mostMarks_)) MarkRecord(offset);
  if (column >= 1 && column <= STORE_COLUMNS) lastColumn_ = column;
  // Copied in place: most records are short, and the buffer's room is known.
  char* to = writeBuffer_.get() + writeUsed_;
  PutRecordHeader(to, column, align, dataText, size);
  if (!head.empty()) std::memcpy(to + kHeader, head.data(), head.size());
  if (!tail.empty()) std::memcpy(to + kHeader + head.size(), tail.data(), tail.size());
  writeUsed_ += kHeader + static_cast<std::size_t>(size);
  ++count_;
}

void CellStore::Append(int column, int align, std::string_view text, bool dataText) {
  AppendParts(column, align, text, {}, dataText);
}

void CellStore::AppendJoined(int column, int align, std::string_view head, std::string_view tail) {
  AppendParts(column, align, head, tail, false);
}

void CellStore::Append(const CellRecord& record) {
  Append(record.column, record.align, record.text, record.dataText);
}

void CellStore::Rewind() {
  FlushWrites();
  readBuffer_.clear();
  readPos_ = 0;
  readOffset_ = 0;
}

bool CellStore::ReadExact(char* out, size_t count) {
  while (count > 0) {
    if (readPos_ == readBuffer_.size()) {
      // fileSize_ counts bytes on disk only, so records still in the write buffer are not seen
      // until Rewind flushes them.
      if (readOffset_ >= fileSize_) return false;
      size_t want = static_cast<size_t>(std::min<std::uint64_t>(kBuffer, fileSize_ - readOffset_));
      readBuffer_.resize(want);
      ssize_t n;
      do {
        n = ::pread(fd_, readBuffer_.data(), want, static_cast<off_t>(readOffset_));
      } while (n < 0 && errno == EINTR);
      if (n < 0) FailIo("read", directory_, errno);
      if (n == 0) return false;
      readBuffer_.resize(static_cast<size_t>(n));
      readOffset_ += static_cast<std::uint64_t>(n);
      readPos_ = 0;
    }
    size_t take = std::min(count, readBuffer_.size() - readPos_);
    std::memcpy(out, readBuffer_.data() + readPos_, take);
    readPos_ += take;
    out += take;
    count -= take;
  }
  return true;
}

bool CellStore::Next(CellRecord& record) {
  char header[kHeader];
  if (!ReadExact(header, kHeader)) return false;
  const std::uint64_t size = ReadRecordHeader(header, record);
  record.text.resize(size);
  return ReadExact(record.text.data(), size);
}

bool CellStore::NextView(CellRecord& record, std::string_view& text) {
  // The bytes already buffered are tried first. If the record is not whole there, readPos_ has not
  // moved, and the slower path below reads the header again from its start.
  const size_t held = readBuffer_.size() - readPos_;
  if (held >= kHeader) {
    const char* header = readBuffer_.data() + readPos_;
    const std::uint64_t size = ReadRecordHeader(header, record);
    if (size <= held - kHeader) {
      text = std::string_view(header + kHeader, static_cast<size_t>(size));
      readPos_ += kHeader + static_cast<size_t>(size);
      return true;
    }
  }
  char header[kHeader];
  if (!ReadExact(header, kHeader)) return false;
  const std::uint64_t size = ReadRecordHeader(header, record);
  crossing_.resize(size);
  if (!ReadExact(crossing_.data(), size)) return false;
  text = crossing_;
  return true;
}

}  // namespace common

namespace common {

void CellStore::ReadPiece(std::uint64_t offset, std::size_t size, std::string& bytes) const {
  bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    // Touches neither readBuffer_ nor its positions, which is what lets several threads read at
    // once.
    const ssize_t n =
        ::pread(fd_, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailIo("read", directory_, errno);
    if (n == 0) FailIo("read", directory_, EIO);  // the file is shorter than its records
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace common
