#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/early_end.h"
#include "common/ordered_workers.h"
#include "common/process.h"
#include "common/std_streams.h"
#include "common/strings.h"

namespace common {
namespace {

constexpr size_t kWriteBuffer = 1 << 16;
// Large reads: the scans are cheap per byte, so the system call per block shows.
constexpr size_t kReadBuffer = 1 << 18;
// Files from this size on are read ahead on a thread of their own when there is a CPU for it.
constexpr std::uint64_t kReadAheadFrom = 4 << 20;
// Room before each block read ahead for the unread end of the block before (a line cut by
// the block's start); a longer end is copied the slow way.
constexpr size_t kFrontRoom = 1 << 14;

// Writes all of `bytes`; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: retrying would spin for ever
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

FdWriter::~FdWriter() {
  FlushQuietly();
}

void FdWriter::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kWriteBuffer) {
    Flush();
    if (bytes.size() >= kWriteBuffer) {
      if (int err = WriteAll(fd_, bytes)) Fail(err);
      return;
    }
  }
  buffer_.append(bytes);
}

void FdWriter::Flush() {
  if (buffer_.empty()) return;
  int err = WriteAll(fd_, buffer_);
  buffer_.clear();
  if (err) Fail(err);
}

void FdWriter::FlushQuietly() noexcept {
  if (fd_ >= 0 && !buffer_.empty()) WriteAll(fd_, buffer_);
  buffer_.clear();
}

void FdWriter::Fail(int err) {
  FailIo("write", name_, err);
}

void StdoutWriter::Fail(int err) {
  throw RunEnd{EXIT_IO_FAILURE, "Cannot write standard output: " + std::string(std::strerror(err)),
               true};
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    FlushQuietly();
    if (owned_) ::close(fd_);
    fd_ = -1;
  }
}

void OutputFile::Create(const std::string& path, std::string_view shownName) {
  Close();
  name_ = std::string(shownName);
  path_ = path;
  owned_ = true;
  display_.reset();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailIo("create", name_, errno);
  fd_ = fd;
}

void OutputFile::CreateStandardOutput(std::optional<ConsoleMode> display) {
  Close();
  name_ = std::string(STANDARD_OUTPUT_NAME);
  path_.clear();
  owned_ = false;
  display_ = display;
  // Closed at start: /dev/null stands there, and the table would be lost without a word.
  if (StandardDescriptorWasClosed(1)) FailIo("write", name_, EBADF);
  fd_ = 1;
}

void OutputFile::Write(std::string_view bytes) {
  if (display_) return FdWriter::Write(TerminalTableText(bytes, *display_));
  FdWriter::Write(bytes);
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (owned_ && ::close(fd) != 0) FailIo("close", name_, errno);
}

bool NextLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) {
    line = text.substr(pos);
    pos = text.size();
    return true;
  }
  size_t stop = end;
  if (stop > pos && text[stop - 1] == '\r') --stop;
  line = text.substr(pos, stop - pos);
  pos = end + 1;
  return true;
}

bool NextLine(std::string_view text, size_t& pos, std::string& line) {
  std::string_view view;
  if (!NextLine(text, pos, view)) return false;
  line.assign(view);
  return true;
}

bool LineSource::ReadLineView(std::string_view& line) {
  if (!ReadLine(held_)) return false;
  line = held_;
  return true;
}

bool LineSource::ReadLineStartingWith(std::string_view firstBytes, std::string_view& line) {
  while (ReadLineView(line)) {
    if (!line.empty() && firstBytes.find(line[0]) != std::string_view::npos) return true;
  }
  return false;
}

bool StringLineSource::ReadLine(std::string& line) {
  return NextLine(text_, pos_, line);
}

bool StringLineSource::ReadLineView(std::string_view& line) {
  return NextLine(text_, pos_, line);
}

InputFile::~InputFile() {
  readAhead_.reset();
  if (fd_ >= 0 && owned_) ::close(fd_);
}

void InputFile::Open(const std::string& path, std::string_view shownName) {
  Close();
  name_ = std::string(shownName);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailIo("open", name_, errno);
  Adopt(fd, true);
}

void InputFile::FailRead(int err) const {
  FailIo("read", name_, err);
}

void InputFile::OpenStandardInput(std::string_view shownName) {
  Close();
  name_ = std::string(shownName);
  if (StandardDescriptorWasClosed(0)) FailIo("read", name_, EBADF);
  Adopt(0, false);
}

void InputFile::Adopt(int fd, bool owned) {
  readAhead_.reset();
  readAheadAllowed_ = false;
  readAheadTried_ = false;
  fd_ = fd;
  owned_ = owned;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) FailIo("read", name_, errno);
  regular_ = S_ISREG(st.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
  pos_ = 0;
  end_ = 0;
  read_ = 0;
  eof_ = false;
  lineEndsKnown_ = false;
}

size_t InputFile::ReadAt(std::uint64_t offset, char* to, size_t count) const {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, to + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailIo("read", name_, errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void InputFile::Seek(std::uint64_t offset) {
  readAhead_.reset();
  readAheadTried_ = false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) FailIo("read", name_, errno);
  pos_ = 0;
  end_ = 0;
  read_ = offset;
  eof_ = false;
  lineEndsKnown_ = false;
}

bool InputFile::IsTerminal() const {
  return fd_ >= 0 && ::isatty(fd_) == 1;
}

// Reads more bytes after the unread ones, which are moved to the front; the buffer grows
// only when they fill it (a line longer than the buffer).  False at the end.
bool InputFile::Fill() {
  if (eof_) return false;
  if (readAheadAllowed_ && !readAheadTried_) MaybeReadAhead();
  if (readAhead_ != nullptr) return FillAhead();
  if (pos_ > 0) {
    std::char_traits<char>::move(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  lineEndsKnown_ = false;
  if (end_ == buffer_.size()) buffer_.resize(std::max(kReadBuffer, 2 * buffer_.size()));
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) FailIo("read", name_, errno);
  end_ += static_cast<size_t>(n);
  read_ += static_cast<std::uint64_t>(n);
  if (n == 0) eof_ = true;
  return n > 0;
}

void InputFile::MaybeReadAhead() {
  readAheadTried_ = true;
  if (!regular_ || size_ < kReadAheadFrom || WorkerCountFor(1) == 0) return;
  try {
    readAhead_ = std::make_unique<ReadAhead>(fd_, kReadBuffer, kFrontRoom);
  } catch (const std::system_error&) {
    // No thread to spare: the file is read here.
  }
}

// Takes the next block read ahead and puts the unread bytes in front of it.
bool InputFile::FillAhead() {
  int error = 0;
  const size_t size = readAhead_->Take(spare_, error);
  if (error != 0) FailIo("read", name_, error);
  lineEndsKnown_ = false;
  if (size == 0) {
    eof_ = true;
    readAhead_.reset();
    spare_ = std::string();
    return false;
  }
  read_ += size;
  const size_t unread = end_ - pos_;
  if (unread <= kFrontRoom) {
    std::memcpy(spare_.data() + kFrontRoom - unread, buffer_.data() + pos_, unread);
    buffer_.swap(spare_);
    pos_ = kFrontRoom - unread;
    end_ = kFrontRoom + size;
    return true;
  }
  // A long line: the block is copied after it (the buffer doubles, so a line of any
  // length costs its size).
  if (pos_ > 0) std::char_traits<char>::move(buffer_.data(), buffer_.data() + pos_, unread);
  if (buffer_.size() < unread + size) buffer_.resize(std::max(unread + size, 2 * buffer_.size()));
  std::memcpy(buffer_.data() + unread, spare_.data() + kFrontRoom, size);
  pos_ = 0;
  end_ = unread + size;
  return true;
}

// The first LF at or after `from` when the bits of the current 64 bytes show one, else
// kNoneKnown; small enough to be done in line for every line.
inline size_t InputFile::KnownLineEnd(size_t from) const {
  if (!lineEndsKnown_ || from < lineEndsStart_ || from - lineEndsStart_ >= 64) return kNoneKnown;
  const std::uint64_t rest = lineEnds_ >> (from - lineEndsStart_);
  return rest == 0 ? kNoneKnown : from + static_cast<size_t>(std::countr_zero(rest));
}

size_t InputFile::FindLineEnd(size_t from) {
  const char* data = buffer_.data();
#if defined(__SSE2__)
  if (const size_t known = KnownLineEnd(from); known != kNoneKnown) return known;
  if (lineEndsKnown_ && from >= lineEndsStart_ && from - lineEndsStart_ < 64) {
    from = lineEndsStart_ + 64;
  }
  const __m128i lf = _mm_set1_epi8('\n');
  for (; from + 64 <= end_; from += 64) {
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i block =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + 16 * part));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
      bits |= static_cast<std::uint64_t>(mask) << (16 * part);
    }
    lineEnds_ = bits;
    lineEndsStart_ = from;
    lineEndsKnown_ = true;
    if (bits != 0) return from + static_cast<size_t>(std::countr_zero(bits));
  }
#endif
  if (from >= end_) return end_;
  const void* hit = std::memchr(data + from, '\n', end_ - from);
  return hit == nullptr ? end_ : static_cast<size_t>(static_cast<const char*>(hit) - data);
}

bool InputFile::ReadLineView(std::string_view& line) {
  size_t scanned = pos_;
  for (;;) {
    const char* data = buffer_.data();
    size_t end = KnownLineEnd(scanned);
    if (end == kNoneKnown) end = FindLineEnd(scanned);
    if (end < end_) {
      size_t stop = end;
      if (stop > pos_ && data[stop - 1] == '\r') --stop;
      line = std::string_view(data + pos_, stop - pos_);
      pos_ = end + 1;
      return true;
    }
    const size_t scannedPastPos = end_ - pos_;  // Fill may move the unread bytes
    if (!Fill()) {
      if (pos_ >= end_) return false;
      line = std::string_view(buffer_.data() + pos_, end_ - pos_);
      pos_ = end_;
      return true;
    }
    scanned = pos_ + scannedPastPos;
  }
}

bool InputFile::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLineView(view)) {
    line.clear();
    return false;
  }
  line.assign(view);
  return true;
}

bool InputFile::ReadLineStartingWith(std::string_view firstBytes, std::string_view& line) {
  if (firstBytes.empty() || firstBytes.size() > 3) {
    return LineSource::ReadLineStartingWith(firstBytes, line);
  }
  const char a = firstBytes[0];
  const char b = firstBytes[firstBytes.size() / 2];
  const char c = firstBytes.back();
  bool atLineStart = true;  // false while pos_ lies inside a line being skipped
  for (;;) {
    if (pos_ == end_ && !Fill()) return false;
    const char* data = buffer_.data();
    if (atLineStart && firstBytes.find(data[pos_]) != std::string_view::npos) {
      return ReadLineView(line);
    }
    // The bytes of the set are searched for, not the line ends: in most inputs they are
    // rare, and each one found is a line start when an LF stands before it.
    for (size_t from = pos_ + 1;;) {
      const size_t hit = from + SpanWithout(std::string_view(data + from, end_ - from), a, b, c);
      if (hit == end_) break;
      if (data[hit - 1] == '\n') {
        pos_ = hit;
        return ReadLineView(line);
      }
      from = hit + 1;
    }
    atLineStart = data[end_ - 1] == '\n';
    pos_ = end_;
  }
}

size_t InputFile::Read(std::string& out, size_t count) {
  const size_t old = out.size();
  out.resize(old + count);
  size_t done;
  try {
    done = ReadInto(out.data() + old, count);
  } catch (...) {
    out.resize(old);
    throw;
  }
  out.resize(old + done);
  return done;
}

size_t InputFile::ReadInto(char* to, size_t count) {
  size_t done = 0;
  for (;;) {
    if (pos_ < end_) {
      const size_t take = std::min(count - done, end_ - pos_);
      std::memcpy(to + done, buffer_.data() + pos_, take);
      pos_ += take;
      done += take;
    }
    // Once blocks are read ahead, the file is read through them.
    if (done == count || readAhead_ == nullptr || !Fill()) break;
  }
  while (done < count && !eof_) {
    ssize_t n;
    do {
      n = ::read(fd_, to + done, count - done);
    } while (n < 0 && errno == EINTR);
    if (n < 0) FailIo("read", name_, errno);
    if (n == 0) eof_ = true;
    done += static_cast<size_t>(n);
    read_ += static_cast<std::uint64_t>(n);
  }
  return done;
}

void InputFile::Close() {
  if (fd_ < 0) return;
  readAhead_.reset();  // its thread reads the descriptor until it is joined
  int fd = fd_;
  fd_ = -1;
  if (owned_ && ::close(fd) != 0) FailIo("close", name_, errno);
}

}  // namespace common
