#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/early_end.h"
#include "common/process.h"
#include "common/std_streams.h"

namespace common {
namespace {

constexpr size_t kWriteBuffer = 1 << 16;
constexpr size_t kReadBuffer = 1 << 16;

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

bool NextLine(std::string_view text, size_t& pos, std::string& line) {
  if (pos >= text.size()) return false;
  size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) {
    line.assign(text.substr(pos));
    pos = text.size();
    return true;
  }
  size_t stop = end;
  if (stop > pos && text[stop - 1] == '\r') --stop;
  line.assign(text.substr(pos, stop - pos));
  pos = end + 1;
  return true;
}

bool StringLineSource::ReadLine(std::string& line) {
  return NextLine(text_, pos_, line);
}

InputFile::~InputFile() {
  if (fd_ >= 0 && owned_) ::close(fd_);
}

void InputFile::Open(const std::string& path, std::string_view shownName) {
  Close();
  name_ = std::string(shownName);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailIo("open", name_, errno);
  Adopt(fd, true);
}

void InputFile::OpenStandardInput(std::string_view shownName) {
  Close();
  name_ = std::string(shownName);
  if (StandardDescriptorWasClosed(0)) FailIo("read", name_, EBADF);
  Adopt(0, false);
}

void InputFile::Adopt(int fd, bool owned) {
  fd_ = fd;
  owned_ = owned;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) FailIo("read", name_, errno);
  regular_ = S_ISREG(st.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
}

bool InputFile::IsTerminal() const {
  return fd_ >= 0 && ::isatty(fd_) == 1;
}

// Reads more bytes into the buffer, keeping the unread part; false at the end.
bool InputFile::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  size_t old = buffer_.size();
  buffer_.resize(old + kReadBuffer);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + old, kReadBuffer);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int err = errno;
    buffer_.resize(old);
    FailIo("read", name_, err);
  }
  buffer_.resize(old + static_cast<size_t>(n));
  if (n == 0) eof_ = true;
  return n > 0;
}

bool InputFile::ReadLine(std::string& line) {
  line.clear();
  size_t scanned = pos_;
  for (;;) {
    const char* start = buffer_.data() + scanned;
    const void* hit = std::memchr(start, '\n', buffer_.size() - scanned);
    if (hit != nullptr) {
      size_t end = static_cast<size_t>(static_cast<const char*>(hit) - buffer_.data());
      size_t stop = end;
      if (stop > pos_ && buffer_[stop - 1] == '\r') --stop;
      line.assign(buffer_, pos_, stop - pos_);
      pos_ = end + 1;
      return true;
    }
    size_t consumed = pos_;
    scanned = buffer_.size() - consumed;  // offset of unscanned bytes after Fill moves them
    if (!Fill()) {
      if (pos_ >= buffer_.size()) return false;
      line.assign(buffer_, pos_, std::string::npos);
      pos_ = buffer_.size();
      return true;
    }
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
  if (pos_ < buffer_.size()) {
    done = std::min(count, buffer_.size() - pos_);
    std::memcpy(to, buffer_.data() + pos_, done);
    pos_ += done;
  }
  while (done < count && !eof_) {
    ssize_t n;
    do {
      n = ::read(fd_, to + done, count - done);
    } while (n < 0 && errno == EINTR);
    if (n < 0) FailIo("read", name_, errno);
    if (n == 0) eof_ = true;
    done += static_cast<size_t>(n);
  }
  return done;
}

void InputFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (owned_ && ::close(fd) != 0) FailIo("close", name_, errno);
}

}  // namespace common
